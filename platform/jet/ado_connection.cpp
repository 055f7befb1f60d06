/*
 * Parses OLE DB connection strings into lower-case keys and unquoted values, quotes values so they
 * can be put back into one, and opens the Jet database such a string names. SetConnected reads
 * ConnectionString only when it opens. The JetDatabase object is the connection's whole state, and
 * Database() works only between a successful open and the next close.
 */
#include "platform/jet/ado_connection.h"

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) {
    // Only ASCII letters are lowered, so keys compare the same in any letter case while other
    // bytes stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

std::map<std::string, std::string> ParseConnectionString(const std::string& text) {
  std::map<std::string, std::string> pairs;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    size_t semi = text.find(';', i);
    // Example: in "a;b=1" the first ";" comes before the "=", so "a" is skipped and parsing
    // restarts at "b=1".
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // A part without "=": nothing to take; go on after its ";".
      if (semi == std::string::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key = Lower(Trim(text.substr(i, eq - i)));
    size_t v = eq + 1;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
    std::string value;
    // Either quote character opens a value that ends at the same character, and a doubled one
    // inside stands for one. So Data Source="a;""b""" gives a;"b", with the ";" kept as part of
    // the value.
    if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
      const char quote = text[v];
      size_t p = v + 1;
      bool closed = false;
      while (p < text.size()) {
        if (text[p] == quote) {
          if (p + 1 < text.size() && text[p + 1] == quote) {
            value += quote;
            p += 2;
            continue;
          }
          closed = true;
          ++p;
          break;
        }
        value += text[p++];
      }
      if (!closed) throw EDatabaseError("The connection string has a quoted value without its closing quote");
      // After the closing quote, only blanks may come before the next ";" or the end of the text;
      // Trim counts tabs and line ends as blanks too.
      size_t next = text.find(';', p);
      if (!Trim(text.substr(p, next == std::string::npos ? std::string::npos : next - p)).empty()) {
        throw EDatabaseError("The connection string has text after a quoted value");
      }
      i = next == std::string::npos ? text.size() : next + 1;
    } else {
      size_t next = text.find(';', v);
      value = Trim(text.substr(v, next == std::string::npos ? std::string::npos : next - v));
      i = next == std::string::npos ? text.size() : next + 1;
    }
    // A key that trims to empty, as in "=x", is dropped. A repeated key keeps its first value, so
    // "a=1;A=2" gives a=1.
    if (!key.empty() && !pairs.count(key)) pairs[key] = value;  // the first of a key counts
  }
  return pairs;
}

std::string QuoteConnectionValue(const std::string& value) {
  // Only a leading or trailing space forces quotes, not a tab. A single quote forces double quotes
  // but is not doubled, because inside double quotes the parser reads it as plain text.
  bool quote = value.find_first_of(";\"'") != std::string::npos ||
               (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JetConnectionString(const std::string& databasePath) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(databasePath) +
         ";Persist Security Info=False";
}

TADOConnection::TADOConnection() = default;
TADOConnection::~TADOConnection() = default;

void TADOConnection::SetConnected(bool connected) {
  if (!connected) {
    database_.reset();
    return;
  }
  // Opening an open connection does nothing, so a changed ConnectionString takes effect only after
  // Close.
  if (database_) return;
  std::map<std::string, std::string> pairs = ParseConnectionString(ConnectionString);
  auto provider = pairs.find("provider");
  if (provider == pairs.end() || provider->second.empty()) throw EDatabaseError("Provider not specified in the connection string");
  if (Lower(provider->second) != "microsoft.jet.oledb.4.0") {
    throw EDatabaseError("Provider cannot be found: \"" + provider->second +
                         "\". Only Microsoft.Jet.OLEDB.4.0 (Access .mdb files) is supported");
  }
  if (Mode != TConnectMode::cmUnknown && Mode != TConnectMode::cmRead && Mode != TConnectMode::cmShareDenyNone &&
      Mode != TConnectMode::cmShareDenyWrite) {
    throw EDatabaseError("The database can only be opened read-only");
  }
  auto source = pairs.find("data source");
  if (source == pairs.end() || source->second.empty()) throw EDatabaseError("No Data Source in the connection string");
  // database_ is set only after JetDatabase's constructor returns, so any failure while opening
  // leaves the connection closed.
  database_ = std::make_unique<JetDatabase>(source->second);
}

JetDatabase& TADOConnection::Database() {
  if (!database_) throw EDatabaseError("The connection is not open");
  return *database_;
}
