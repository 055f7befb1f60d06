/*
 * Parses one fixed statement shape with a single token of lookahead. The constructor reads the
 * first token into tok_, and Parse then walks the grammar in a fixed order. Each Expect* helper
 * checks tok_ and calls Next to advance; IsKeyword and IsSymbol only look at tok_. Tokens are
 * views into the statement text, and their positions feed the messages. Every syntax fault goes
 * through Unexpected, which throws EDatabaseError.
 */
#include "platform/jet/jet_statement.h"

#include "platform/core/exceptions.h"

namespace {

struct Token {
  enum class Kind { Word, Bracketed, Symbol, End } kind = Kind::End;
  std::string_view text;
  std::size_t position = 0;  // 1-based character position in the statement
};

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Letters of the ANSI code page (Latin, Cyrillic and the rest above 0x7F), digits and "_".
bool IsNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0xC0 ||
         c == 0xA8 || c == 0xB8;
}

class Parser {
 public:
  // Reading the first token here means tok_ is already filled when Parse makes its first check.
  explicit Parser(std::string_view sql) : sql_(sql) { Next(); }

  JetStatement Parse() {
    JetStatement st;
    ExpectKeyword("select");
    ExpectSymbol('*', "\"*\"");
    ExpectKeyword("from");
    st.table = ExpectName("a table name");
    // The where clause is optional; without it, conditions stays empty.
    if (IsKeyword("where")) {
      Next();
      for (;;) {
        JetCondition c;
        c.field = ExpectName("a field name");
        if (IsKeyword("like")) {
          c.op = JetCondition::Op::Like;
          Next();
        } else if (IsSymbol('=')) {
          c.op = JetCondition::Op::Equal;
          Next();
        } else {
          // Unexpected throws, so no condition is ever kept without an operator having been read.
          Unexpected("\"like\" or \"=\"");
        }
        ExpectSymbol('?', "\"?\"");
        st.conditions.push_back(std::move(c));
        // Each further condition needs "and"; for example, "where a like ? and b = ?" yields two
        // conditions, in parameter order.
        if (!IsKeyword("and")) break;
        Next();
      }
    }
    // One trailing ";" is accepted; anything after it, even a second ";", fails the end check that
    // follows.
    if (IsSymbol(';')) Next();
    // The message depends on whether a where clause was read, because "where" can only follow the
    // table name.
    if (tok_.kind != Token::Kind::End) Unexpected(st.conditions.empty() ? "\"where\" or the end" : "\"and\" or the end");
    return st;
  }

 private:
  // Blanks are skipped before the position is taken, so "  select" gives the word position 3.
  void Next() {
    while (pos_ < sql_.size() && IsSpace(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
    tok_ = Token{};
    tok_.position = pos_ + 1;
    if (pos_ >= sql_.size()) return;
    unsigned char c = static_cast<unsigned char>(sql_[pos_]);
    // The bracketed text runs up to the first "]", so a bracketed name cannot hold "]". "[]" gives
    // an empty name, which ExpectName accepts.
    if (c == '[') {
      std::size_t close = sql_.find(']', pos_ + 1);
      if (close == std::string_view::npos) {
        throw EDatabaseError(Format("Syntax error in the statement: the name at position %zu has no closing \"]\".",
                                    tok_.position));
      }
      tok_.kind = Token::Kind::Bracketed;
      tok_.text = sql_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return;
    }
    if (IsNameChar(c)) {
      std::size_t start = pos_;
      while (pos_ < sql_.size() && IsNameChar(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
      tok_.kind = Token::Kind::Word;
      tok_.text = sql_.substr(start, pos_ - start);
      return;
    }
    // Any other byte is a one-byte symbol, so "<>" reads as two symbols.
    tok_.kind = Token::Kind::Symbol;
    tok_.text = sql_.substr(pos_, 1);
    ++pos_;
  }

  bool IsKeyword(const char* word) const {
    return tok_.kind == Token::Kind::Word && AnsiSameText(tok_.text, word);
  }
  bool IsSymbol(char c) const { return tok_.kind == Token::Kind::Symbol && tok_.text[0] == c; }

  [[noreturn]] void Unexpected(const char* expected) const {
    if (tok_.kind == Token::Kind::End) {
      throw EDatabaseError(Format("Syntax error in the statement: %s expected, but the statement ends.", expected));
    }
    // The found text is shown in UTF-8, and its brackets are put back so the message matches the
    // statement.
    std::string found = AnsiToUtf8(tok_.text);
    if (tok_.kind == Token::Kind::Bracketed) found = "[" + found + "]";
    throw EDatabaseError(Format("Syntax error in the statement: %s expected, but \"%s\" found at position %zu.", expected,
                                found.c_str(), tok_.position));
  }
  void ExpectKeyword(const char* word) {
    if (!IsKeyword(word)) Unexpected((std::string("\"") + word + "\"").c_str());
    Next();
  }
  void ExpectSymbol(char c, const char* what) {
    if (!IsSymbol(c)) Unexpected(what);
    Next();
  }
  AnsiString ExpectName(const char* what) {
    // A bare keyword is refused as a name, but a bracketed one such as "[from]" is accepted.
    bool reserved = IsKeyword("select") || IsKeyword("from") || IsKeyword("where") || IsKeyword("like") ||
                    IsKeyword("and");
    if ((tok_.kind != Token::Kind::Word || reserved) && tok_.kind != Token::Kind::Bracketed) Unexpected(what);
    // The name is taken before Next, because Next replaces tok_.
    AnsiString name(tok_.text);
    Next();
    return name;
  }

  std::string_view sql_;
  std::size_t pos_ = 0;
  Token tok_;
};

}  // namespace

JetStatement ParseJetStatement(std::string_view sql) { return Parser(sql).Parse(); }
