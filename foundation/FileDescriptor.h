#pragma once
// For this platform's files (the ...Linux.cpp files) only: a POSIX file
// descriptor owned by one object, and a write of every byte of a buffer.
// Portable headers never show a descriptor.

#include <string>

// Closes the descriptor it holds when it goes. Not copyable.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return fd_; }
    bool IsValid() const { return fd_ >= 0; }
    // Closes the descriptor held (if any) and holds `fd`. The result of the
    // close is not looked at; call Close for that.
    void Reset(int fd = -1);
    // Closes the descriptor; false (errno set) when close reports an error.
    // Holds none afterwards either way.
    bool Close();

private:
    int fd_ = -1;
};

// Writes every byte to an open descriptor, going on after short writes and
// interrupted calls. On false, errno tells why.
bool WriteAllBytes(int fd, const std::string& bytes);
