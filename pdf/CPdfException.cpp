#include "CPdfException.h"

CPdfException::CPdfException(const char* text) : text(text ? text : "") {}

CPdfException::CPdfException(const std::string& text) : text(text) {}

CPdfException::CPdfException(const CPdfException& other) = default;

CPdfException& CPdfException::operator=(const CPdfException& other) = default;

CPdfException::~CPdfException() = default;

const char* CPdfException::what() const noexcept
{
    return text.c_str();
}

const char* CPdfException::message() const
{
    return text.c_str();
}
