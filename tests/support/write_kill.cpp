/*
 * Wraps SQLite's default VFS inside a forked child so that writes and syncs can be counted and the
 * process killed just before a chosen one. RunChild installs the wrapper, runs the setup
 * uncounted, arms the counter and runs the flow; the count comes back through a pipe. The globals
 * below change only in the child's copy of memory, so each run starts again from zero and the
 * parent's own SQLite use is untouched.
 */
#include "support/write_kill.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/temp_dir.h"

namespace cc::test {
namespace {

// A VFS that hands everything to the default one and counts writes and syncs on the way.
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gCounting;
bool gArmed = false;
int gWrites = 0;
// The counter's first value is 1, so -1 never matches and the flow runs to its end.
int gKillAt = -1;

// SQLite sees only `base`, which must stay the first member because the callbacks cast its pointer
// back to the whole struct.
struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

// Called before the operation is forwarded: with gKillAt at 3, two counted operations have reached
// the real file and the third has not. SIGKILL cannot be caught, so no handler or destructor
// tidies up.
void Count() {
  if (!gArmed) return;
  if (++gWrites == gKillAt) kill(getpid(), SIGKILL);
}

int Close(sqlite3_file* f) {
  int rc = Real(f)->pMethods->xClose(Real(f));
  // Open allocated the real handle separately, so it is freed here; SQLite owns the memory of the
  // wrapper itself.
  sqlite3_free(Real(f));
  return rc;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return Real(f)->pMethods->xRead(Real(f), p, n, off); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  Count();
  return Real(f)->pMethods->xWrite(Real(f), p, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) {
  Count();
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

// Memory-mapped reads and writes would bypass the counter: this file offers none.
const sqlite3_io_methods kMethods = {2,        Close,           Read,     Write,      Truncate,    Sync,
                                     FileSize, Lock,            Unlock,   CheckReservedLock, FileControl,
                                     SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
                                     nullptr,  nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<CountingFile*>(f);
  // A null method table tells SQLite not to call xClose on this handle if the open fails.
  file->base.pMethods = nullptr;
  file->real = static_cast<sqlite3_file*>(sqlite3_malloc(gReal->szOsFile));
  if (!file->real) return SQLITE_NOMEM;
  std::memset(file->real, 0, static_cast<size_t>(gReal->szOsFile));
  int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
  if (rc != SQLITE_OK || !file->real->pMethods) {
    sqlite3_free(file->real);
    file->real = nullptr;
    return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  }
  file->base.pMethods = &kMethods;
  return SQLITE_OK;
}

void InstallCountingVfs() {
  gReal = sqlite3_vfs_find(nullptr);
  // The copy keeps the default's other entry points, such as deleting files, so those go straight
  // to it uncounted.
  gCounting = *gReal;
  gCounting.zName = "citycall-counting";
  // SQLite allocates this many bytes per handle, enough for the wrapper; Open allocates the real
  // handle's larger space.
  gCounting.szOsFile = static_cast<int>(sizeof(CountingFile));
  gCounting.xOpen = Open;
  gCounting.pNext = nullptr;
  // Registered as the default, so a connection opened without naming a VFS goes through the
  // counter.
  sqlite3_vfs_register(&gCounting, 1);
}

// Forks a child that runs the flow; answers its wait status and what it wrote on the pipe.
int RunChild(const WriteKill& run, int killAt, int& writes) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    InstallCountingVfs();
    gKillAt = killAt;
    run.setup();
    gArmed = true;
    run.flow();
    gArmed = false;
    (void)!write(pipeFds[1], &gWrites, sizeof gWrites);
    _exit(0);  // no teardown: the parent owns the test
  }
  // With this copy still open, the read below would hang after a child that was killed before
  // writing its count.
  close(pipeFds[1]);
  writes = -1;
  // A killed child sends nothing, so the read returns 0 and the count becomes -1.
  if (read(pipeFds[0], &writes, sizeof writes) != sizeof writes) writes = -1;
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Only after the wait is the child certain to make no more folders.
  TempDir::RemoveThoseOf(pid);
  return status;
}

}  // namespace

int CountFlowWrites(const WriteKill& run) {
  int writes = -1;
  int status = RunChild(run, -1, writes);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? writes : -1;
}

bool KillFlowAtWrite(const WriteKill& run, int n) {
  int writes = -1;
  int status = RunChild(run, n, writes);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void ExpectAllOrNothingAtEveryWrite(const WriteKill& run, const std::function<void()>& seed,
                                    const std::function<std::string()>& read) {
  seed();
  const int writes = CountFlowWrites(run);
  ASSERT_GT(writes, 0) << "the flow wrote nothing (or its child failed)";
  const std::string after = read();
  seed();
  // Death before the first counted operation leaves the seeded store plus whatever the setup
  // wrote, which makes it the right baseline for the later kills.
  ASSERT_TRUE(KillFlowAtWrite(run, 1));
  const std::string before = read();
  ASSERT_NE(before, after) << "the flow changed nothing";
  // With three counted operations, the kills leave 0, 1 and 2 of them done; the uninterrupted run
  // above covers all three.
  for (int n = 1; n <= writes; ++n) {
    seed();
    ASSERT_TRUE(KillFlowAtWrite(run, n)) << "write " << n << " of " << writes;
    const std::string found = read();
    EXPECT_TRUE(found == before || found == after)
        << "killed before write " << n << " of " << writes << ": " << found << "\n  before: " << before
        << "\n  after:  " << after;
  }
}

}  // namespace cc::test
