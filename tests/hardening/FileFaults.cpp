#include "FileFaults.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
int __real_open(const char* path, int flags, ...);
int __real_fsync(int descriptor);
size_t __real_fwrite(const void* bytes, size_t size, size_t count, FILE* file);
int __real_fflush(FILE* file);
int __real_fclose(FILE* file);
int __real_rename(const char* from, const char* to);
int __real_link(const char* from, const char* to);
int __real_ftruncate(int descriptor, off_t length);
}

namespace fileFaults {
namespace {

struct Fault
{
    bool armed = false;
    Operation operation = Operation::Open;
    std::string pathPart;
    int countdown = 0;
    int error = 0;
    std::function<void()> action;
    double killAfter = -1; // a write: the fraction of its bytes written before the kill
};

std::vector<Fault>& faults()
{
    static std::vector<Fault> armed;
    return armed;
}

int& firedCount()
{
    static int count = 0;
    return count;
}

// The path an open descriptor was opened under, as the kernel knows it.
std::string pathOf(int descriptor)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[4096];
    ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

std::string pathOf(FILE* file)
{
    return file == nullptr ? std::string() : pathOf(fileno(file));
}

bool anyArmed(Operation operation)
{
    for (const Fault& f : faults()) {
        if (f.armed && f.operation == operation) {
            return true;
        }
    }
    return false;
}

// The armed fault that strikes this call, or null. A fault with an action
// has run it and strikes nothing.
Fault* strikes(Operation operation, const std::string& path)
{
    for (Fault& f : faults()) {
        if (!f.armed || f.operation != operation || path.find(f.pathPart) == std::string::npos) {
            continue;
        }
        if (--f.countdown > 0) {
            continue;
        }
        f.armed = false;
        ++firedCount();
        if (f.action) {
            std::function<void()> action = f.action;
            action();
            return nullptr;
        }
        return &f;
    }
    return nullptr;
}

} // namespace

void failAt(Operation operation, const std::string& pathPart, int nth, int error)
{
    Fault f;
    f.armed = true;
    f.operation = operation;
    f.pathPart = pathPart;
    f.countdown = nth;
    f.error = error;
    faults().push_back(f);
}

void beforeCall(Operation operation, const std::string& pathPart, int nth,
                std::function<void()> action)
{
    failAt(operation, pathPart, nth, 0);
    faults().back().action = std::move(action);
}

void killWithin(const std::string& pathPart, int nth, double fraction)
{
    failAt(Operation::Write, pathPart, nth, 0);
    faults().back().killAfter = fraction;
}

int fired()
{
    return firedCount();
}

void disarm()
{
    faults().clear();
    firedCount() = 0;
}

} // namespace fileFaults

using fileFaults::Operation;

extern "C" {

FILE* __wrap_fopen(const char* path, const char* mode)
{
    if (fileFaults::Fault* f = fileFaults::strikes(Operation::Open, path)) {
        errno = f->error;
        return nullptr;
    }
    return __real_fopen(path, mode);
}

int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
        if (fileFaults::Fault* f = fileFaults::strikes(Operation::Create, path)) {
            errno = f->error;
            return -1;
        }
    }
    return __real_open(path, flags, mode);
}

int __wrap_fsync(int descriptor)
{
    if (fileFaults::anyArmed(Operation::Sync)) {
        if (fileFaults::Fault* f =
                fileFaults::strikes(Operation::Sync, fileFaults::pathOf(descriptor))) {
            errno = f->error;
            return -1;
        }
    }
    return __real_fsync(descriptor);
}

size_t __wrap_fwrite(const void* bytes, size_t size, size_t count, FILE* file)
{
    if (fileFaults::anyArmed(Operation::Write)) {
        if (fileFaults::Fault* f =
                fileFaults::strikes(Operation::Write, fileFaults::pathOf(file))) {
            if (f->killAfter >= 0) {
                __real_fwrite(bytes, size, static_cast<size_t>(count * f->killAfter), file);
                ::raise(SIGKILL);
            }
            size_t half = __real_fwrite(bytes, size, count / 2, file);
            errno = f->error;
            return half;
        }
    }
    return __real_fwrite(bytes, size, count, file);
}

int __wrap_fflush(FILE* file)
{
    if (fileFaults::anyArmed(Operation::Flush)) {
        if (fileFaults::Fault* f =
                fileFaults::strikes(Operation::Flush, fileFaults::pathOf(file))) {
            errno = f->error;
            return EOF;
        }
    }
    return __real_fflush(file);
}

int __wrap_fclose(FILE* file)
{
    if (fileFaults::anyArmed(Operation::Close)) {
        if (fileFaults::Fault* f =
                fileFaults::strikes(Operation::Close, fileFaults::pathOf(file))) {
            int error = f->error;
            __real_fclose(file);
            errno = error;
            return EOF;
        }
    }
    return __real_fclose(file);
}

int __wrap_ftruncate(int descriptor, off_t length)
{
    if (fileFaults::anyArmed(Operation::Truncate)) {
        if (fileFaults::Fault* f =
                fileFaults::strikes(Operation::Truncate, fileFaults::pathOf(descriptor))) {
            errno = f->error;
            return -1;
        }
    }
    return __real_ftruncate(descriptor, length);
}

int __wrap_rename(const char* from, const char* to)
{
    if (fileFaults::Fault* f = fileFaults::strikes(Operation::Rename, to)) {
        errno = f->error;
        return -1;
    }
    return __real_rename(from, to);
}

// A new name made by a hard link stands where a rename would.
int __wrap_link(const char* from, const char* to)
{
    if (fileFaults::Fault* f = fileFaults::strikes(Operation::Rename, to)) {
        errno = f->error;
        return -1;
    }
    return __real_link(from, to);
}

} // extern "C"
