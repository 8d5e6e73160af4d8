#include "platform/close_request.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

void on_close_signal(int sig) {
  int fd = signal_pipe_write.load();
  if (fd >= 0) {
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t ignored = ::write(fd, &b, 1);
    (void)ignored;
  }
}
}  // namespace

struct CloseSignals::Impl {
  int pipe_fds[2] = {-1, -1};
  std::thread watcher;
  struct sigaction old_term {}, old_hup {};
};

CloseSignals::CloseSignals(CloseState& state) : impl_(new Impl) {
  if (::pipe2(impl_->pipe_fds, O_CLOEXEC) != 0) return;
  signal_pipe_write.store(impl_->pipe_fds[1]);
  struct sigaction sa {};
  sa.sa_handler = on_close_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, &impl_->old_term);
  sigaction(SIGHUP, &sa, &impl_->old_hup);
  const int read_fd = impl_->pipe_fds[0];
  Impl* impl = impl_;
  impl_->watcher = std::thread([read_fd, &state, impl] {
    for (;;) {
      unsigned char b = 0;
      ssize_t n = ::read(read_fd, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || b == 0) return;  // 0: the program is ending
      if (state.pending()) {
        // Asked twice: the handlers that were there before (the terminal's
        // restores the screen) take the signal, and the process ends now.
        sigaction(SIGTERM, &impl->old_term, nullptr);
        sigaction(SIGHUP, &impl->old_hup, nullptr);
        ::raise(b);
        std::_Exit(128 + b);
      }
      state.request();
    }
  });
}

CloseSignals::~CloseSignals() {
  if (impl_->pipe_fds[1] >= 0) {
    sigaction(SIGTERM, &impl_->old_term, nullptr);
    sigaction(SIGHUP, &impl_->old_hup, nullptr);
    signal_pipe_write.store(-1);
    unsigned char stop = 0;
    ssize_t ignored = ::write(impl_->pipe_fds[1], &stop, 1);
    (void)ignored;
    if (impl_->watcher.joinable()) impl_->watcher.join();
    ::close(impl_->pipe_fds[0]);
    ::close(impl_->pipe_fds[1]);
  }
  delete impl_;
}

}  // namespace sestava
