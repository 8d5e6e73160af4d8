#include "platform/close_request.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace sestava {

void CloseState::request() {
  uint8_t s = state_.load();
  for (;;) {
    if (s == deferring) {
      if (state_.compare_exchange_weak(s, deferred_request)) return;
      continue;
    }
    if (s == deferred_request || s == pending_close) {
      if (s == pending_close) became_pending();
      return;
    }
    if (state_.compare_exchange_weak(s, pending_close)) break;
  }
  became_pending();
}

void CloseState::begin_deferring() {
  uint8_t s = open;
  state_.compare_exchange_strong(s, deferring);
}

void CloseState::end_deferring() {
  uint8_t s = state_.load();
  for (;;) {
    if (s == deferring) {
      if (state_.compare_exchange_weak(s, open)) return;
    } else if (s == deferred_request) {
      if (state_.compare_exchange_weak(s, pending_close)) {
        became_pending();
        return;
      }
    } else {
      return;
    }
  }
}

void CloseState::became_pending() {
  if (!acted_.exchange(true) && on_pending_) on_pending_();
}

// The handler only writes the signal number into a pipe; a watcher thread
// turns it into a close request outside signal context.
namespace {
std::atomic<int> signal_pipe_write{-1};

// A close request also wakes the thread that runs the program out of a
// system call that waits (the open of a named pipe that nobody opens from
// the other end): this signal's handler does nothing and is installed
// without SA_RESTART, so the call fails with EINTR instead of waiting on.
// Its default action is to be ignored, so a stray one does no harm.
constexpr int wake_signal = SIGURG;
// The wake-up is sent again a few times, in case the first one came just
// before the call began to wait.
constexpr int wake_repeats = 10;
constexpr int wake_interval_ms = 200;
// A second close signal within this time of the first is taken as the same.
constexpr std::chrono::milliseconds repeat_grace{2000};

void on_close_signal(int sig) {
  int fd = signal_pipe_write.load();
  if (fd >= 0) {
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t ignored = ::write(fd, &b, 1);
    (void)ignored;
  }
}

void on_wake_signal(int) {}
}  // namespace

struct CloseSignals::Impl {
  int pipe_fds[2] = {-1, -1};
  std::thread watcher;
  pthread_t program_thread{};  // the thread that made the CloseSignals: it runs the program
  struct sigaction old_term {}, old_hup {}, old_int {}, old_wake {};
};

CloseSignals::CloseSignals(CloseState& state) : impl_(new Impl) {
  if (::pipe2(impl_->pipe_fds, O_CLOEXEC) != 0) return;
  impl_->program_thread = pthread_self();
  signal_pipe_write.store(impl_->pipe_fds[1]);
  struct sigaction sa {};
  sa.sa_handler = on_close_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, &impl_->old_term);
  sigaction(SIGHUP, &sa, &impl_->old_hup);
  sigaction(SIGINT, &sa, &impl_->old_int);
  struct sigaction wake {};
  wake.sa_handler = on_wake_signal;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;
  sigaction(wake_signal, &wake, &impl_->old_wake);
  const int read_fd = impl_->pipe_fds[0];
  Impl* impl = impl_;
  impl_->watcher = std::thread([read_fd, &state, impl] {
    int wakes_left = 0;
    std::chrono::steady_clock::time_point first_request{};
    for (;;) {
      struct pollfd p {read_fd, POLLIN, 0};
      int ready = ::poll(&p, 1, wakes_left > 0 ? wake_interval_ms : -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        --wakes_left;
        pthread_kill(impl->program_thread, wake_signal);
        continue;
      }
      unsigned char b = 0;
      ssize_t n = ::read(read_fd, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || b == 0) return;  // 0: the program is ending
      // One kill often arrives twice (to the process and to its group, as
      // timeout and service managers send it): a repeat within the grace
      // time is the same request, not an insistence.
      const auto now = std::chrono::steady_clock::now();
      if (state.pending() && now - first_request < repeat_grace) continue;
      if (state.pending()) {
        // Asked twice: the handlers that were there before (the terminal's
        // restores the screen) take the signal, and the process ends now.
        sigaction(SIGTERM, &impl->old_term, nullptr);
        sigaction(SIGHUP, &impl->old_hup, nullptr);
        sigaction(SIGINT, &impl->old_int, nullptr);
        ::raise(b);
        std::_Exit(128 + b);
      }
      first_request = now;
      state.request_by_signal(b);
      pthread_kill(impl->program_thread, wake_signal);
      wakes_left = wake_repeats;
    }
  });
}

CloseSignals::~CloseSignals() {
  if (impl_->pipe_fds[1] >= 0) {
    sigaction(SIGTERM, &impl_->old_term, nullptr);
    sigaction(SIGHUP, &impl_->old_hup, nullptr);
    sigaction(SIGINT, &impl_->old_int, nullptr);
    signal_pipe_write.store(-1);
    unsigned char stop = 0;
    ssize_t ignored = ::write(impl_->pipe_fds[1], &stop, 1);
    (void)ignored;
    if (impl_->watcher.joinable()) impl_->watcher.join();
    sigaction(wake_signal, &impl_->old_wake, nullptr);
    ::close(impl_->pipe_fds[0]);
    ::close(impl_->pipe_fds[1]);
  }
  delete impl_;
}

}  // namespace sestava
