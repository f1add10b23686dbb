#include "host/instance_lock.h"

#include "host/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hs {
namespace {
int g_lockFd = -1;  // held until the process ends

// A folder only this user can enter: made when missing, and accepted only
// when it is a real folder owned by us with no access for others.
bool PrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}
}  // namespace

std::string InstanceLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return runtime;
    // A shared temporary folder would let any local user take our name.
    const char* t = std::getenv("TMPDIR");
    std::string base = t && *t == '/' ? std::string(t) : std::string("/tmp");
    std::string own = base + "/hollowsignal-" + std::to_string(::getuid());
    return PrivateFolder(own) ? own : std::string();
}

bool AcquireInstanceLock(const std::string& nameUtf8) {
    if (g_lockFd >= 0) return true;
    const std::string dir = InstanceLockFolder();
    if (dir.empty()) return true;
    MakeDirectories(dir);
    const std::string path = dir + "/" + nameUtf8 + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_lockFd = fd;
    return true;
}

bool HoldsInstanceLock() { return g_lockFd >= 0; }

}  // namespace hs
