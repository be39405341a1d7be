// Reading a child's pipes: the data to its end, a stop seen within a tick,
// a refusal, and messages kept up to their limit while a talkative child
// never blocks.
#include "common/watched_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "common/child_process.h"
#include "common/file_util.h"

namespace process {
namespace {

struct Piped {
  fileutil::UniqueFd data, messages;
  ChildProcess child;
};

// Runs the shell command with its standard output and error on pipes.
void Start(const std::string& command, Piped* piped) {
  int data[2], messages[2];
  ASSERT_EQ(::pipe2(data, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(messages, O_CLOEXEC), 0);
  piped->data.Reset(data[0]);
  piped->messages.Reset(messages[0]);
  SpawnRequest request;
  request.args = {"sh", "-c", command};
  request.search_path = true;
  request.stdout_fd = data[1];
  request.stderr_fd = messages[1];
  piped->child = ChildProcess(Spawn(request));
  ::close(data[1]);
  ::close(messages[1]);
  ASSERT_TRUE(piped->child.running());
}

TEST(ReadWatched, EndsTable) {
  struct Case {
    const char* name;
    std::string command;
    bool refuse;           // take refuses the first piece
    int stop_after_ms;     // stop once this long has passed (0: never)
    ReadEnd end;
    std::string data;      // taken
    size_t messages;       // bytes of messages kept
  };
  const Case cases[] = {
      {"to the end", "printf abc; printf oops >&2", false, 0, ReadEnd::kEnded, "abc", 4},
      // 1 MB of messages while the data waits behind them: kept up to the
      // limit, read on without blocking the child.
      {"talkative", "head -c 1000000 /dev/zero >&2; printf done", false, 0, ReadEnd::kEnded, "done", 4096},
      {"refused", "printf abc; sleep 30", true, 0, ReadEnd::kRefused, "abc", 0},
      {"stopped", "sleep 30", false, 300, ReadEnd::kStopped, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Piped piped;
    Start(c.command, &piped);
    std::string data, messages;
    const auto start = std::chrono::steady_clock::now();
    const ReadEnd end = ReadWatched(
        {piped.data.get(), piped.messages.get(), 4096},
        [&](const char* bytes, size_t size) {
          data.append(bytes, size);
          return !c.refuse;
        },
        [&] {
          return c.stop_after_ms > 0 &&
                 std::chrono::steady_clock::now() - start > std::chrono::milliseconds(c.stop_after_ms);
        },
        &messages);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(messages.size(), c.messages);
    // A stop is seen within a tick of its moment, far from the child's 30 s.
    EXPECT_LT(took, std::chrono::seconds(5));
    piped.child.KillGroup();
  }
}

}  // namespace
}  // namespace process
