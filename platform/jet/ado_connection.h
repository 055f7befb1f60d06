#pragma once
// TADOConnection: the program's connection to its Jet database, configured by an OLE DB
// connection string: key=value pairs joined by ";" (a value in double quotes may hold ";"
// and doubled quotes), keys without regard to letter case. The provider must be
// "Microsoft.Jet.OLEDB.4.0"; "Data Source" names the file. The database is always opened
// read-only: never written, locked or touched. Connection strings are UTF-8.

#include <map>
#include <memory>
#include <string>

class JetDatabase;

enum class TConnectMode { cmUnknown, cmRead, cmWrite, cmReadWrite, cmShareDenyRead, cmShareDenyWrite, cmShareExclusive, cmShareDenyNone };

class TADOConnection {
 public:
  TADOConnection();
  ~TADOConnection();
  TADOConnection(const TADOConnection&) = delete;
  TADOConnection& operator=(const TADOConnection&) = delete;

  std::string ConnectionString;
  bool LoginPrompt = true;  // there is no login to ask for: a Jet file without a password
  TConnectMode Mode = TConnectMode::cmUnknown;
  bool KeepConnection = true;

  bool Connected() const { return database_ != nullptr; }
  // true opens the database (raising EDatabaseError that names the file and the fault);
  // false closes it and does nothing when it is closed.
  void SetConnected(bool connected);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // The open database; raises EDatabaseError when not connected.
  JetDatabase& Database();

 private:
  std::unique_ptr<JetDatabase> database_;
};

// The pairs of a connection string, keys in lower case and trimmed, values unquoted.
// Raises EDatabaseError for an unterminated quoted value.
std::map<std::string, std::string> ParseConnectionString(const std::string& connectionString);
// A value as it may stand in a connection string: quoted (with doubled inner quotes) when it
// holds ";", a double quote, or leading or trailing blanks, so it cannot add properties.
std::string QuoteConnectionValue(const std::string& value);
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;Persist Security Info=False", the path
// quoted when it must be.
std::string JetConnectionString(const std::string& databasePath);
