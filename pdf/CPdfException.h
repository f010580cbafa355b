// The one exception type of the PDF reader and the merge engine. It carries
// a finished message text; anything that needs a path or number formats it
// before the throw. Deliberately without a base class, so that only a handler
// for this exact type catches it.
#ifndef CORVEX_PDF_CPDFEXCEPTION_H
#define CORVEX_PDF_CPDFEXCEPTION_H

#include <string>

class CPdfException
{
public:
    explicit CPdfException(const char* text);
    explicit CPdfException(const std::string& text);
    CPdfException(const CPdfException& other);
    CPdfException& operator=(const CPdfException& other);
    virtual ~CPdfException();

    // The message text; "" when the exception was built from an empty text.
    virtual const char* message() const;

private:
    std::string text;
};

#endif
