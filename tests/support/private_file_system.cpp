#include "support/private_file_system.h"

#include <sched.h>
#include <sys/mount.h>

PrivateFileSystem::PrivateFileSystem(const std::filesystem::path& where) : where_(where)
{
    mounted_ = unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", where.c_str(), "tmpfs", 0, SIZE) == 0;
}

PrivateFileSystem::~PrivateFileSystem()
{
    if (mounted_)
        umount2(where_.c_str(), MNT_DETACH);
}

bool PrivateFileSystem::makeReadOnly() const
{
    return mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, SIZE) == 0;
}

bool PrivateFileSystem::makeWritable() const
{
    return mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT, SIZE) == 0;
}
