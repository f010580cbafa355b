// CorvexComCore: the work behind the automation object, in narrow strings.
// It chooses between a pair append and a list file, runs one PdfMerger per
// file to append, catches every failure and returns the result text: "" when
// the work completed, otherwise the message. The COM object only converts its
// BSTRs and wraps this class; the command line uses it directly.
#ifndef CORVEX_COMPONENT_CORVEXCOMCORE_H
#define CORVEX_COMPONENT_CORVEXCOMCORE_H

#include <cstdint>
#include <string>

class CorvexComCore
{
public:
    // Pages of first followed by those of second, written to output. output is
    // passed on unchanged when it starts with '-' (so "-oPATH" works), else
    // "-o" is put in front. A first argument ending in ".txt" is a list file
    // whose lines are appended in turn to output; second is then not used.
    std::string getCorvexFile(const std::string& first, const std::string& second,
                              const std::string& output);

    // Appends input to output in place (or copies it when output does not
    // exist). An input ending in ".txt" is a list file.
    std::string getCorvexToFile(const std::string& input, const std::string& output);

    // Nonzero: later jobs print no progress or success text.
    void setQuiet(int32_t value) { m_quiet = value; }
    int32_t quiet() const { return m_quiet; }

private:
    int32_t m_quiet = 0;
};

#endif
