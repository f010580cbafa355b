// FileSystem on Windows: the C runtime's wide and 64-bit calls, and kernel32
// for file identity, links and kinds. Paths come in as UTF-8 and become
// UTF-16 through Utf8Paths before any call takes them.
#include "FileSystem.h"

#include "Utf8Paths.h"

#include <cerrno>
#include <io.h>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace FileSystem {

namespace {
// Opens path for its attributes only, following a link; backup semantics
// let folders open too, so that a folder is known for one.
HANDLE openForAttributes(const std::wstring& path)
{
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool fileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION& information)
{
    std::wstring widePath;
    if (!Utf8Paths::toWide(path, widePath)) {
        return false;
    }
    HANDLE handle = openForAttributes(widePath);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known;
}

// "\\?\C:\x" as "C:\x" and "\\?\UNC\server\x" as "\\server\x": the names
// users write, which every call takes as well.
std::wstring withoutLongPrefix(const std::wstring& path)
{
    static const std::wstring Prefix = L"\\\\?\\", UncPrefix = L"\\\\?\\UNC\\";
    if (path.compare(0, UncPrefix.size(), UncPrefix) == 0) {
        return L"\\\\" + path.substr(UncPrefix.size());
    }
    if (path.compare(0, Prefix.size(), Prefix) == 0) {
        return path.substr(Prefix.size());
    }
    return path;
}
} // namespace

FileFacts factsOf(const std::string& path)
{
    FileFacts facts;
    std::wstring widePath;
    if (!Utf8Paths::toWide(path, widePath)) {
        return facts;
    }
    HANDLE handle = openForAttributes(widePath);
    if (handle == INVALID_HANDLE_VALUE) {
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    facts.exists = true;
    // A device such as NUL or CON opens too, and is no disk file.
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (GetFileInformationByHandle(handle, &information)) {
        facts.regular = disk && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        facts.writable = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
        facts.links = information.nNumberOfLinks;
    }
    CloseHandle(handle);
    return facts;
}

std::string resolveLinks(const std::string& path)
{
    std::wstring widePath;
    if (!Utf8Paths::toWide(path, widePath)) {
        return path;
    }
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    HANDLE handle = openForAttributes(widePath);
    if (handle == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length < buffer.size()) {
            break;
        }
        buffer.resize(length + 1);
    }
    CloseHandle(handle);
    if (length == 0) {
        return path;
    }
    return Utf8Paths::fromWide(withoutLongPrefix(std::wstring(buffer.data(), length)));
}

std::string directoryOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator != std::string::npos) {
        return path.substr(0, separator + 1);
    }
    // "C:name" lies in the current folder of drive C.
    if (path.size() >= 2 && path[1] == ':') {
        return path.substr(0, 2);
    }
    return std::string();
}

bool sameFile(const char* first, const char* second)
{
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!fileIdentity(first, a) || !fileIdentity(second, b)) {
        return false;
    }
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Windows has no call that begins writing a range without waiting for it.
bool canStartWriteback()
{
    return false;
}

void startWriteback(int, uint64_t, uint64_t) {}

int syncDescriptor(int descriptor)
{
    // FlushFileBuffers on the descriptor's handle.
    errno = 0;
    if (_commit(descriptor) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

// Plain writes: a file without the sparse attribute would get its zeros
// written by the system all the same, and the attribute is not worth its
// cost for the rare long run of zeros.
bool skipForward(FILE*, uint64_t)
{
    return false;
}

int seekTo(FILE* file, uint64_t offset)
{
    if (_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

int truncateAt(FILE* file, uint64_t size)
{
    int error = _chsize_s(_fileno(file), static_cast<__int64>(size));
    if (error != 0) {
        return error;
    }
    return seekTo(file, size);
}

PathKind pathKind(const char* path)
{
    std::wstring widePath;
    if (!Utf8Paths::toWide(path, widePath)) {
        return PathKind::Missing;
    }
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathKind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return PathKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::Other : PathKind::File;
}

namespace {
// The names FindFirstFileW gives for a pattern ("folder\\*" lists a folder).
bool findNames(const std::wstring& pattern, std::vector<std::string>& names)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(Utf8Paths::fromWide(name));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}
} // namespace

bool listFolder(const char* path, std::vector<std::string>& names)
{
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') {
        folder += '\\';
    }
    std::wstring pattern;
    return pathKind(path) == PathKind::Folder && Utf8Paths::toWide(folder + "*", pattern) &&
           findNames(pattern, names);
}

bool findMatches(const char* pattern, std::vector<std::string>& paths)
{
    std::string text = pattern;
    size_t separator = text.find_last_of("\\/:");
    std::string folder = separator == std::string::npos ? std::string() : text.substr(0, separator + 1);
    std::wstring widePattern;
    std::vector<std::string> names;
    if (!Utf8Paths::toWide(text, widePattern) || !findNames(widePattern, names)) {
        return false;
    }
    for (const std::string& name : names) {
        if (pathKind((folder + name).c_str()) == PathKind::File) {
            paths.push_back(folder + name);
        }
    }
    return !paths.empty();
}

} // namespace FileSystem
