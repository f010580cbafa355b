// ConsoleText on POSIX systems: terminals take UTF-8 bytes as they are.
#include "ConsoleText.h"

#include <unistd.h>

namespace ConsoleText {

void write(FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool isTerminal(FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

} // namespace ConsoleText
