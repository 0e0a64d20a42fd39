/*
 * Builds each error's whole message in its constructor, so that message() and what() only hand out
 * a stored string. The plain kinds pass a fixed word, the others put a prefix before the caller's
 * text. An errno value goes through fromErrno, which fetches the system's text, to the
 * two-argument SysError constructor, which adds the short name that errnoName looks up in a
 * constant table.
 */
#include "modal/base/errors.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace modal {

// Taken by value and moved, so the strings joined by the derived constructors are not copied
// again.
Error::Error(std::string message) : message_(std::move(message)) {}

OverflowError::OverflowError() : Error("Overflow") {}
SubscriptError::SubscriptError() : Error("Subscript") {}
SizeError::SizeError() : Error("Size") {}
DivError::DivError() : Error("Div") {}

FailError::FailError(std::string_view text) : Error("Fail: " + std::string(text)) {}

SysError::SysError(std::string_view text) : Error("SysErr: " + std::string(text)) {}

// For the text "Bad file descriptor" and EBADF the message is "SysErr: Bad file descriptor
// [badf]". A number missing from the table keeps the brackets and ends in "[<UNKNOWN>]".
SysError::SysError(std::string_view text, int errnum)
    : Error("SysErr: " + std::string(text) + " [" + errnoName(errnum) + "]") {}

SysError SysError::fromErrno(int errnum) {
  char scratch[256];
  // The GNU strerror_r returns a pointer that may or may not be `scratch`.
  const char* text = strerror_r(errnum, scratch, sizeof scratch);
  // The text may lie in the local buffer, which ends with this call; the constructor copies it
  // into the message before that.
  return SysError(text, errnum);
}

// The cause's message is copied in, so the cause need not outlive this call and only its text is
// kept, not its type. A cause of "Size" on stream "out" during "write" gives: Io: write "out"
// failed with Size.
IoError::IoError(std::string_view operation, std::string_view stream, const Error& cause)
    : Error("Io: " + std::string(operation) + " \"" + std::string(stream) + "\" failed with " +
            cause.message()) {}

namespace {

// The names are string literals, so the table owns nothing and is ready before any code runs.
struct ErrnoEntry {
  int number;
  const char* name;
};

// clang-format off
#define MODAL_ERRNO(e, n) {e, n},
// Only names the platform defines are listed; aliases (EWOULDBLOCK, EDEADLOCK,
// ENOTSUP) share a number with an earlier entry and so are never chosen.
constexpr ErrnoEntry kErrnoNames[] = {
    MODAL_ERRNO(EPERM, "perm") MODAL_ERRNO(ENOENT, "noent") MODAL_ERRNO(ESRCH, "srch")
    MODAL_ERRNO(EINTR, "intr") MODAL_ERRNO(EIO, "io") MODAL_ERRNO(ENXIO, "nxio")
    MODAL_ERRNO(E2BIG, "2big") MODAL_ERRNO(ENOEXEC, "noexec") MODAL_ERRNO(EBADF, "badf")
    MODAL_ERRNO(ECHILD, "child") MODAL_ERRNO(EAGAIN, "again") MODAL_ERRNO(ENOMEM, "nomem")
    MODAL_ERRNO(EACCES, "acces") MODAL_ERRNO(EFAULT, "fault") MODAL_ERRNO(ENOTBLK, "notblk")
    MODAL_ERRNO(EBUSY, "busy") MODAL_ERRNO(EEXIST, "exist") MODAL_ERRNO(EXDEV, "xdev")
    MODAL_ERRNO(ENODEV, "nodev") MODAL_ERRNO(ENOTDIR, "notdir") MODAL_ERRNO(EISDIR, "isdir")
    MODAL_ERRNO(EINVAL, "inval") MODAL_ERRNO(ENFILE, "nfile") MODAL_ERRNO(EMFILE, "mfile")
    MODAL_ERRNO(ENOTTY, "notty") MODAL_ERRNO(ETXTBSY, "txtbsy") MODAL_ERRNO(EFBIG, "fbig")
    MODAL_ERRNO(ENOSPC, "nospc") MODAL_ERRNO(ESPIPE, "spipe") MODAL_ERRNO(EROFS, "rofs")
    MODAL_ERRNO(EMLINK, "mlink") MODAL_ERRNO(EPIPE, "pipe") MODAL_ERRNO(EDOM, "dom")
    MODAL_ERRNO(ERANGE, "range") MODAL_ERRNO(EDEADLK, "deadlk")
    MODAL_ERRNO(ENAMETOOLONG, "nametoolong") MODAL_ERRNO(ENOLCK, "nolck")
    MODAL_ERRNO(ENOSYS, "nosys") MODAL_ERRNO(ENOTEMPTY, "notempty") MODAL_ERRNO(ELOOP, "loop")
    MODAL_ERRNO(ENOMSG, "nomsg") MODAL_ERRNO(EIDRM, "idrm") MODAL_ERRNO(ENOSTR, "nostr")
    MODAL_ERRNO(ENODATA, "nodata") MODAL_ERRNO(ETIME, "time") MODAL_ERRNO(ENOSR, "nosr")
    MODAL_ERRNO(ENOLINK, "nolink") MODAL_ERRNO(EPROTO, "proto")
    MODAL_ERRNO(EMULTIHOP, "multihop") MODAL_ERRNO(EBADMSG, "badmsg")
    MODAL_ERRNO(EOVERFLOW, "overflow") MODAL_ERRNO(EILSEQ, "ilseq") MODAL_ERRNO(EUSERS, "users")
    MODAL_ERRNO(ENOTSOCK, "notsock") MODAL_ERRNO(EDESTADDRREQ, "destaddrreq")
    MODAL_ERRNO(EMSGSIZE, "msgsize") MODAL_ERRNO(EPROTOTYPE, "prototype")
    MODAL_ERRNO(ENOPROTOOPT, "noprotoopt") MODAL_ERRNO(EPROTONOSUPPORT, "protonosupport")
    MODAL_ERRNO(ESOCKTNOSUPPORT, "socktnosupport") MODAL_ERRNO(EOPNOTSUPP, "opnotsupp")
    MODAL_ERRNO(EPFNOSUPPORT, "pfnosupport") MODAL_ERRNO(EAFNOSUPPORT, "afnosupport")
    MODAL_ERRNO(EADDRINUSE, "addrinuse") MODAL_ERRNO(EADDRNOTAVAIL, "addrnotavail")
    MODAL_ERRNO(ENETDOWN, "netdown") MODAL_ERRNO(ENETUNREACH, "netunreach")
    MODAL_ERRNO(ENETRESET, "netreset") MODAL_ERRNO(ECONNABORTED, "connaborted")
    MODAL_ERRNO(ECONNRESET, "connreset") MODAL_ERRNO(ENOBUFS, "nobufs")
    MODAL_ERRNO(EISCONN, "isconn") MODAL_ERRNO(ENOTCONN, "notconn")
    MODAL_ERRNO(ESHUTDOWN, "shutdown") MODAL_ERRNO(ETOOMANYREFS, "toomanyrefs")
    MODAL_ERRNO(ETIMEDOUT, "timedout") MODAL_ERRNO(ECONNREFUSED, "connrefused")
    MODAL_ERRNO(EHOSTDOWN, "hostdown") MODAL_ERRNO(EHOSTUNREACH, "hostunreach")
    MODAL_ERRNO(EALREADY, "already") MODAL_ERRNO(EINPROGRESS, "inprogress")
    MODAL_ERRNO(ESTALE, "stale") MODAL_ERRNO(EDQUOT, "dquot") MODAL_ERRNO(ECANCELED, "canceled")
    MODAL_ERRNO(EOWNERDEAD, "ownerdead") MODAL_ERRNO(ENOTRECOVERABLE, "notrecoverable")};
#undef MODAL_ERRNO
// clang-format on

}  // namespace

std::string errnoName(int errnum) {
  // Compares entry by entry and stops at the first match, so the table needs no numeric order, but
  // of two entries with one number the earlier wins.
  for (const ErrnoEntry& entry : kErrnoNames) {
    if (entry.number == errnum) return entry.name;
  }
  // Zero and negative numbers end here too, as errno constants are positive.
  return "<UNKNOWN>";
}

}  // namespace modal
