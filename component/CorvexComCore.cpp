#include "CorvexComCore.h"

// Placeholder until the merge engine lands.
std::string CorvexComCore::getCorvexFile(const std::string&, const std::string&, const std::string&)
{
    return "Unexpected exception";
}

std::string CorvexComCore::getCorvexToFile(const std::string&, const std::string&)
{
    return "Unexpected exception";
}
