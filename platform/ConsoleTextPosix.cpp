// ConsoleText on POSIX systems: terminals take UTF-8 bytes as they are.
#include "ConsoleText.h"

namespace ConsoleText {

void write(FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace ConsoleText
