/*
 * Feeds bytes to the Jet database reader as a real file path and reads the database the way the
 * program does: every table is selected and walked, each result is re-sorted by its fields, and
 * the search statements are run. WriteMemoryFile reuses one memfd for all runs. WalkDatabase opens
 * a read-only connection and runs each statement in its own try, so an Exception from one table
 * does not stop the others. RunStatement and WalkRows check row counts and NULL texts, aborting
 * through Fail. BuildPatchedFixture turns a short input into a file by patching one of the fixture
 * databases, which are read once.
 */
#include "jet_fuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/data/field.h"
#include "platform/jet/ado_connection.h"
#include "platform/jet/ado_query.h"
#include "platform/jet/jet_database.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

bool Verbose() {
  // Read once, so later changes to the variable are not seen.
  static const bool verbose = std::getenv("SPR_JET_FUZZ_VERBOSE") != nullptr;
  return verbose;
}

void Accepted(const std::string& what, const Exception& e) {
  if (Verbose()) std::fprintf(stderr, "jet fuzz: %s: %s\n", what.c_str(), e.what());
}

// The in-memory file every run writes its bytes to, made once.
int MemoryFile() {
  static const int fd = [] {
    // MFD_CLOEXEC keeps the descriptor out of any program this process executes.
    int f = memfd_create("jet-fuzz.mdb", MFD_CLOEXEC);
    if (f < 0) Fail(std::string("memfd_create: ") + std::strerror(errno));
    return f;
  }();
  return fd;
}

std::string WriteMemoryFile(const std::uint8_t* data, std::size_t size) {
  int fd = MemoryFile();
  // Truncating first drops any bytes from the previous run that lie beyond this input's end.
  if (ftruncate(fd, 0) != 0) Fail(std::string("ftruncate: ") + std::strerror(errno));
  std::size_t done = 0;
  while (done < size) {
    // Writes at an explicit offset, looping over short writes and retrying after EINTR.
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(std::string("pwrite: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  // This path opens the memfd through the proc file system, so the reader gets an ordinary file
  // name.
  return "/proc/self/fd/" + std::to_string(fd);
}

volatile std::size_t sink;  // keeps the values read from being optimised away

// Walks the open result row by row, reading every field as the grid and the exporters do (or
// only `onlyField` when it is not -1); gives the number of rows walked.
int WalkRows(TADOQuery& query, const std::string& what, int onlyField = -1) {
  int rows = 0;
  for (query.First(); !query.Eof(); query.Next()) {
    for (int i = 0; i < query.FieldCount(); ++i) {
      // During the sorted walks only the sorted field is read.
      if (onlyField >= 0 && i != onlyField) continue;
      TField& field = query.Field(i);
      bool null = field.IsNull();
      Variant value = field.Value();
      AnsiString text = field.AsString();
      AnsiString display = field.DisplayText();
      if (null && !text.empty()) Fail(what + ": a NULL value has the text '" + text + "'");
      sink = sink + text.size() + display.size() + (value.IsNull() ? 1 : 0);
    }
    ++rows;
  }
  // Eof must come after exactly RecordCount rows, both before and after a sort.
  if (rows != query.RecordCount()) {
    Fail(what + ": " + std::to_string(rows) + " rows walked, RecordCount " + std::to_string(query.RecordCount()));
  }
  return rows;
}

// Runs the statement and walks its result, then sorts it by each of the first `sortFields`
// fields and walks it again reading that field; gives the row count.
int RunStatement(TADOConnection& connection, const std::string& sql, const std::vector<AnsiString>& values,
                 int sortFields) {
  TADOQuery query;
  query.Connection = &connection;
  query.SQL = sql;
  for (const AnsiString& v : values) query.Parameters.AddParameter().Value = v;
  query.Open();
  int rows = WalkRows(query, sql);
  // Example: a table of 40 fields with sortFields 32 is sorted 32 times, while a search with
  // sortFields 1 is sorted only by its first field.
  int fields = std::min(query.FieldCount(), sortFields);
  for (int i = 0; i < fields; ++i) {
    AnsiString name = query.Field(i).FieldName;
    query.SetSort(name);
    if (WalkRows(query, sql + " sorted by " + name, i) != rows) Fail(sql + ": sorting by " + name + " changed the row count");
  }
  return rows;
}

struct Search {
  const char* sql;
  std::vector<AnsiString> values;
};

// The window's statements (see the search command): like on every field, the owner anywhere with
// the telephone in full, the owner from the left.
const std::vector<Search>& Searches() {
  static const std::vector<Search> searches = {
      {"select * from kray where vlad like ? and street like ? and numhome like ? and numdoor like ? and numer like ?",
       {"%", "%", "%", "%", "%"}},
      {"select * from kray where vlad like ? and numer = ?", {Utf8ToAnsi("%ив%"), "12"}},
      {"select * from kray where vlad like ?", {Utf8ToAnsi("Ив%")}},
  };
  return searches;
}

void WalkDatabase(const std::string& path) {
  TADOConnection connection;
  connection.ConnectionString = JetConnectionString(path);
  connection.LoginPrompt = false;
  // The run only reads the file.
  connection.Mode = TConnectMode::cmRead;
  try {
    connection.Open();
  } catch (const Exception& e) {
    Accepted("open", e);
    return;
  }
  // Stays -1 while no table named kray, in any letter case, has been walked, and that turns off
  // the search count check.
  int krayRows = -1;
  for (const AnsiString& name : connection.Database().TableNames()) {
    try {
      int rows = RunStatement(connection, "select * from [" + name + "]", {}, 32);
      if (AnsiLowerCase(name) == "kray") krayRows = rows;
    } catch (const Exception& e) {
      Accepted(AnsiToUtf8(name), e);
    }
  }
  for (const Search& search : Searches()) {
    try {
      int rows = RunStatement(connection, search.sql, search.values, 1);
      if (krayRows >= 0 && rows > krayRows) {
        Fail(std::string(search.sql) + ": " + std::to_string(rows) + " rows found in a table of " + std::to_string(krayRows));
      }
    } catch (const Exception& e) {
      Accepted(search.sql, e);
    }
  }
}

std::string ReadFixture(const std::string& dir, const char* name) {
  std::string path = dir + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read the fixture " + path + " (set SPR_JET_FIXTURES to the fixtures folder, which holds jet/ and access-written/)");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string>& Fixtures() {
  static const std::vector<std::string> fixtures = [] {
    const char* env = std::getenv("SPR_JET_FIXTURES");
    // An empty SPR_JET_FIXTURES counts as unset.
    std::string dir = env && *env ? std::string(env) : std::string(SPR_FIXTURES_DIR);
    std::vector<std::string> files;
    for (const char* name : {"jet/small.mdb", "jet/memo.mdb", "jet/types.mdb", "jet/empty.mdb", "jet/nokray.mdb",
                             "jet/demo.mdb", "access-written/overflowTestV2000.mdb",
                             "access-written/delColTestV2000.mdb"}) {
      files.push_back(ReadFixture(dir, name));
    }
    return files;
  }();
  return fixtures;
}

}  // namespace

void RunJetFuzzFile(const std::uint8_t* data, std::size_t size) {
  std::string path = WriteMemoryFile(data, size);
  try {
    // The Exception handler is tried first, so only exceptions of other types reach the failing
    // handlers.
    WalkDatabase(path);
  } catch (const Exception& e) {
    Accepted("run", e);
  } catch (const std::exception& e) {
    Fail(std::string("an exception outside the Exception family (") + typeid(e).name() + "): " + e.what());
  } catch (...) {
    Fail("an exception of an unknown type");
  }
}

std::string BuildPatchedFixture(const std::uint8_t* data, std::size_t size) {
  // An empty input gives an empty file, and no fixture is read.
  if (size == 0) return {};
  const std::vector<std::string>& fixtures = Fixtures();
  // Example: byte 0 of 9 picks fixture 9 % 8 = 1, jet/memo.mdb.
  std::string file = fixtures[data[0] % fixtures.size()];
  constexpr std::size_t kPage = 4096;
  std::size_t at = 1;
  // Stops when fewer than five bytes remain for a patch header, or once a cut has emptied the
  // file; the second condition also keeps offset % file.size() from dividing by zero.
  while (at + 5 <= size && !file.empty()) {
    std::uint32_t offset = static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
                           static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    std::size_t n = data[at + 4];
    at += 5;
    std::size_t pos = offset % file.size();
    if (n == 0) {
      // Example: pos 10000 cuts the file to 8192 bytes, the start of its third page; any pos below
      // 4096 empties the file.
      file.resize(pos / kPage * kPage);
      continue;
    }
    // Example: with a file of 5000 bytes, pos 4998, n 10 and 20 bytes of input left, 2 bytes are
    // written and at moves on by 10. The patch's bytes past the end of the file are skipped rather
    // than read as the next header.
    std::size_t count = std::min({n, size - at, file.size() - pos});
    std::memcpy(file.data() + pos, data + at, count);
    at += std::min(n, size - at);
  }
  return file;
}
