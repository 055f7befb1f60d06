#pragma once
// libmdb (and glib under it) print warnings on stdout and stderr on their own, for instance
// on a damaged file. While a LibmdbQuiet object lives, the C streams stdout and stderr of the
// process point at a stream that discards everything; the objects restore them when the last
// one ends. Nesting is allowed; threads that use libmdb take turns.
//
// Only the C streams are switched, never the file descriptors: nothing written is held back
// and let out later, and output of other code that writes to fd 1 or 2 directly is untouched.

class LibmdbQuiet {
 public:
  LibmdbQuiet();
  ~LibmdbQuiet();
  LibmdbQuiet(const LibmdbQuiet&) = delete;
  LibmdbQuiet& operator=(const LibmdbQuiet&) = delete;
};
