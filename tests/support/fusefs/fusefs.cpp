// tessaly-fusefs: a FUSE file system for the tests, two modes.
//
//   tessaly-fusefs hang MOUNTPOINT [--root] [--ready-fd N]
//       Mounts a file system that never answers: every operation below the
//       root (lookups, listing the root, statfs, access) blocks until the
//       daemon is killed, as a dead sshfs or hard NFS mount does. With --root,
//       stat of the root itself blocks too. Callers stuck in it wake with an
//       error once the daemon dies (the kernel aborts the connection).
//   tessaly-fusefs passthrough DIR MOUNTPOINT [--ready-fd N]
//       Mirrors DIR read/write. Like network shares it has no O_TMPFILE, so
//       code that needs a named temporary file can be tried on it.
//
// --ready-fd N: one byte is written to fd N once the mount is in place, then
// the fd is closed; a waiting test needs no polling. The daemon stays in the
// foreground; SIGTERM unmounts and ends it (in hang mode it simply dies, and
// it also ends by itself when the process that started it is dying).
#define FUSE_USE_VERSION 314
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string gSource;      // passthrough: the mirrored folder
bool gHangRoot = false;   // hang: stat of the root blocks too

[[noreturn]] void HangForever() {
    for (;;) pause();
}

// ---- hang mode ----

int HangGetattr(const char* path, struct stat* st, fuse_file_info*) {
    if (std::strcmp(path, "/") != 0 || gHangRoot) HangForever();
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
}

int HangAny(const char*, fuse_file_info*) { HangForever(); }
int HangAccess(const char*, int) { HangForever(); }
int HangStatfs(const char*, struct statvfs*) { HangForever(); }
int HangReaddir(const char*, void*, fuse_fill_dir_t, off_t, fuse_file_info*, fuse_readdir_flags) { HangForever(); }

// A process stuck on a request the daemon has taken cannot be killed, not even
// by SIGKILL: it waits for the answer. So when the process that mounted us is
// being killed (a test's time-out) or is exiting, the daemon ends, which
// aborts the connection and lets it go.
bool ParentDying(pid_t parent) {
    if (getppid() != parent) return true;
    std::FILE* status = std::fopen(("/proc/" + std::to_string(parent) + "/status").c_str(), "r");
    if (!status) return true;
    bool dying = false;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned long long mask = 0;
        if (std::strncmp(line, "State:", 6) == 0 && std::strchr(line, 'Z')) dying = true;
        if ((std::sscanf(line, "SigPnd: %llx", &mask) == 1 || std::sscanf(line, "ShdPnd: %llx", &mask) == 1) &&
            (mask & (1ull << (SIGKILL - 1))))
            dying = true;
    }
    std::fclose(status);
    return dying;
}

void WatchParent(pid_t parent) {
    std::thread([parent] {
        while (!ParentDying(parent)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _exit(0);
    }).detach();
}

// ---- passthrough mode ----

std::string Real(const char* path) { return gSource + path; }
int Err(int result) { return result < 0 ? -errno : 0; }

int PtGetattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi) return Err(fstat(int(fi->fh), st));
    return Err(lstat(Real(path).c_str(), st));
}
int PtAccess(const char* path, int mask) { return Err(access(Real(path).c_str(), mask)); }
int PtReadlink(const char* path, char* buf, size_t size) {
    const ssize_t n = readlink(Real(path).c_str(), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}
int PtReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    DIR* dir = opendir(Real(path).c_str());
    if (!dir) return -errno;
    while (dirent* e = readdir(dir)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = DTTOIF(e->d_type);
        if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0))) break;
    }
    closedir(dir);
    return 0;
}
int PtMknod(const char* path, mode_t mode, dev_t dev) {
    if (S_ISFIFO(mode)) return Err(mkfifo(Real(path).c_str(), mode));
    return Err(mknod(Real(path).c_str(), mode, dev));
}
int PtMkdir(const char* path, mode_t mode) { return Err(mkdir(Real(path).c_str(), mode)); }
int PtUnlink(const char* path) { return Err(unlink(Real(path).c_str())); }
int PtRmdir(const char* path) { return Err(rmdir(Real(path).c_str())); }
int PtSymlink(const char* target, const char* path) { return Err(symlink(target, Real(path).c_str())); }
int PtRename(const char* from, const char* to, unsigned int flags) {
    return Err(int(syscall(SYS_renameat2, AT_FDCWD, Real(from).c_str(), AT_FDCWD, Real(to).c_str(), flags)));
}
int PtLink(const char* from, const char* to) { return Err(link(Real(from).c_str(), Real(to).c_str())); }
int PtChmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi) return Err(fchmod(int(fi->fh), mode));
    return Err(chmod(Real(path).c_str(), mode));
}
int PtChown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi) return Err(fchown(int(fi->fh), uid, gid));
    return Err(lchown(Real(path).c_str(), uid, gid));
}
int PtTruncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return Err(ftruncate(int(fi->fh), size));
    return Err(truncate(Real(path).c_str(), size));
}
int PtUtimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
    if (fi) return Err(futimens(int(fi->fh), tv));
    return Err(utimensat(AT_FDCWD, Real(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}
int PtCreate(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = open(Real(path).c_str(), fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}
int PtOpen(const char* path, fuse_file_info* fi) {
    const int fd = open(Real(path).c_str(), fi->flags);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}
int PtRead(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = pread(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}
int PtWrite(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = pwrite(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}
int PtStatfs(const char* path, struct statvfs* st) { return Err(statvfs(Real(path).c_str(), st)); }
int PtRelease(const char*, fuse_file_info* fi) {
    close(int(fi->fh));
    return 0;
}
int PtFsync(const char*, int datasync, fuse_file_info* fi) {
    return Err(datasync ? fdatasync(int(fi->fh)) : fsync(int(fi->fh)));
}
int PtFlush(const char*, fuse_file_info* fi) {
    // A close of a duplicate reports errors of delayed writes, as close(2) does.
    const int fd = dup(int(fi->fh));
    if (fd < 0) return -errno;
    return Err(close(fd));
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
    // The tests look at the mirrored folder directly too: cache nothing.
    cfg->use_ino = 1;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = !gSource.empty();
    return nullptr;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tessaly-fusefs hang MOUNTPOINT [--root] [--ready-fd N]\n"
                 "       tessaly-fusefs passthrough DIR MOUNTPOINT [--ready-fd N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const pid_t parent = getppid();
    const std::string mode = argv[1];
    int next = 2;
    fuse_operations ops {};
    ops.init = Init;
    if (mode == "hang") {
        ops.getattr = HangGetattr;
        ops.opendir = HangAny;
        ops.open = HangAny;
        ops.readdir = HangReaddir;
        ops.access = HangAccess;
        ops.statfs = HangStatfs;
    } else if (mode == "passthrough") {
        char* real = realpath(argv[next++], nullptr);
        if (!real) {
            std::perror("tessaly-fusefs: DIR");
            return 1;
        }
        gSource = real;
        std::free(real);
        if (gSource == "/") gSource.clear();
        else if (gSource.empty()) return Usage();
        ops.getattr = PtGetattr;
        ops.access = PtAccess;
        ops.readlink = PtReadlink;
        ops.readdir = PtReaddir;
        ops.mknod = PtMknod;
        ops.mkdir = PtMkdir;
        ops.unlink = PtUnlink;
        ops.rmdir = PtRmdir;
        ops.symlink = PtSymlink;
        ops.rename = PtRename;
        ops.link = PtLink;
        ops.chmod = PtChmod;
        ops.chown = PtChown;
        ops.truncate = PtTruncate;
        ops.utimens = PtUtimens;
        ops.create = PtCreate;
        ops.open = PtOpen;
        ops.read = PtRead;
        ops.write = PtWrite;
        ops.statfs = PtStatfs;
        ops.release = PtRelease;
        ops.fsync = PtFsync;
        ops.flush = PtFlush;
    } else {
        return Usage();
    }
    if (next >= argc) return Usage();
    const char* mountpoint = argv[next++];
    int readyFd = -1;
    for (; next < argc; ++next) {
        const std::string arg = argv[next];
        if (arg == "--root" && mode == "hang") gHangRoot = true;
        else if (arg == "--ready-fd" && next + 1 < argc) readyFd = std::atoi(argv[++next]);
        else return Usage();
    }

    // Root may let the test's other users in; permissions are then the kernel's.
    const bool root = geteuid() == 0;
    const char* fuseArgv[] = {"tessaly-fusefs", "-o", root ? "allow_other,default_permissions" : "default_permissions",
                              "-o", "fsname=tessaly-fusefs", "-o", "subtype=tessaly"};
    fuse_args args = FUSE_ARGS_INIT(int(sizeof fuseArgv / sizeof *fuseArgv), const_cast<char**>(fuseArgv));
    fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!fs) return 1;
    if (fuse_mount(fs, mountpoint) != 0) {
        fuse_destroy(fs);
        return 1;
    }
    fuse_session* session = fuse_get_session(fs);
    // A hung handler never returns, so a clean exit is impossible there: SIGTERM kills.
    if (mode == "passthrough" && fuse_set_signal_handlers(session) != 0) {
        fuse_unmount(fs);
        fuse_destroy(fs);
        return 1;
    }
    if (readyFd >= 0) {
        const char byte = 1;
        if (write(readyFd, &byte, 1) != 1) std::perror("tessaly-fusefs: ready fd");
        close(readyFd);
    }
    if (mode == "hang") WatchParent(parent);
    fuse_loop_config* config = fuse_loop_cfg_create();
    // Each hung request holds a thread; allow plenty so the root stays answerable.
    fuse_loop_cfg_set_max_threads(config, 256);
    fuse_loop_cfg_set_idle_threads(config, 4);
    const int result = fuse_loop_mt(fs, config);
    fuse_loop_cfg_destroy(config);
    if (mode == "passthrough") fuse_remove_signal_handlers(session);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return result == 0 ? 0 : 1;
}
