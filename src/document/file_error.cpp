#include "document/file_error.h"

#include <cerrno>

#include "model/viewer_error.h"

namespace pagorin {
namespace {

int16_t read_error(int err) {
  switch (err) {
    case EAGAIN:  // a mandatory lock held by another program
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case EDEADLK:
      return error_code::kPermissionDenied;
    default:  // EIO, EISDIR, EINVAL, EBADF, ENOMEM and the rest
      return error_code::kPathFileAccessError;
  }
}

}  // namespace

int16_t file_error_code(FileStep step, int err) {
  if (step == FileStep::kRead) return read_error(err);
  switch (err) {
    case ENAMETOOLONG:
    case EILSEQ:  // bytes the file system does not take in a name
      return error_code::kBadFileName;
    case ENOENT:
      return step == FileStep::kLookupDirectory ? error_code::kPathNotFound
                                                : error_code::kFileNotFound;
    case ENOTDIR:
      return error_code::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENXIO:  // a socket, or a device without its driver
    case ENODEV:
    case EOVERFLOW:
      return error_code::kPathFileAccessError;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY:
      return error_code::kPermissionDenied;
    case ENOMEM:
      return error_code::kOutOfMemory;
    default:  // ELOOP, EMFILE, ENFILE and the rest
      return error_code::kFileNotFound;
  }
}

}  // namespace pagorin
