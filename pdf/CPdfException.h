// The one exception type of the PDF reader and the merge engine. It carries
// a finished message text; anything that needs a path or number formats it
// before the throw. It is a std::exception so that what() gives the text to
// any handler, while the engine's own handlers catch this type by name.
#ifndef CORVEX_PDF_CPDFEXCEPTION_H
#define CORVEX_PDF_CPDFEXCEPTION_H

#include <exception>
#include <string>

class CPdfException : public std::exception
{
public:
    explicit CPdfException(const char* text);
    explicit CPdfException(const std::string& text);
    CPdfException(const CPdfException& other);
    CPdfException& operator=(const CPdfException& other);
    ~CPdfException() override;

    // The message text; "" when the exception was built from an empty text.
    const char* what() const noexcept override;
    const char* message() const;

private:
    std::string text;
};

#endif
