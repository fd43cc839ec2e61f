/*
 * Compiles an index key expression into a flat vector of nodes and evaluates it against raw record
 * bytes. Parser reads the text by recursive descent: Expr handles "+" chains of Term, Term
 * resolves a field name or passes a name followed by "(" to Call, and Call reads a whole Expr as
 * its argument, so calls can nest. Each node is appended after its children and referred to by
 * index, so the last node pushed is the root. KeyExpr::Parse keeps that vector behind a shared
 * pointer, and Eval walks it from the root, appending bytes copied or formatted from the record.
 */
#include "store/key_expr.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "base/date.h"
#include "store/dbf_format.h"
#include "store/table.h"

namespace libratex::store {

// One compiled step. kids holds the indexes of child nodes in the same vector, and width is the
// number of bytes the node adds to a character key.
struct KeyExpr::Node {
  enum Kind { kField, kStr, kDtos, kUpper, kSubstr, kConcat } kind;
  // kField
  int offset = 0;  // in the raw record
  int width = 0;   // result width for character results
  FieldType type = FieldType::kCharacter;
  int decimals = 0;
  // kStr: width, decimals; kSubstr: start (0-based) and width
  int start = 0;
  std::vector<int> kids;
};

namespace {

enum class VType { kChar, kNum, kDate };

class Parser {
 public:
  Parser(std::string_view text, const std::vector<FieldDef>& fields,
         std::vector<KeyExpr::Node>* nodes)
      : t_(text), fields_(fields), nodes_(*nodes) {
    // Byte 0 of a record is the deleted flag, so field data starts at offset 1. With the test
    // fields of widths 3, 1, 2, 8, 8 and 8, the offsets are 1, 4, 5, 7, 15 and 23.
    int off = 1;
    for (const FieldDef& f : fields_) {
      offsets_.push_back(off);
      off += f.width;
    }
  }

  Status Parse(int* root, VType* type) {
    LIBRATEX_RETURN_IF_ERROR(Expr(root, type));
    Skip();
    if (p_ != t_.size()) return Err("texto sobrante");
    return Status::OK();
  }

  const std::string& error_where() const { return where_; }

 private:
  Status Err(const std::string& what) {
    return Status::InvalidArgument("expresión de clave \"" + std::string(t_) + "\": " + what +
                                   " (posición " + std::to_string(p_ + 1) + ")");
  }
  void Skip() {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }
  bool Eat(char c) {
    Skip();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }

  Status Expr(int* node, VType* type) {
    int first;
    VType ft;
    LIBRATEX_RETURN_IF_ERROR(Term(&first, &ft));
    if (!Eat('+')) {
      *node = first;
      *type = ft;
      return Status::OK();
    }
    // Only character results can be joined with "+". The concatenation's width is the sum of its
    // parts, e.g. 3 + 1 + 2 = 6 for str(RENTANUM,3)+str(DECLANUM,1)+APARTADO.
    if (ft != VType::kChar) return Err("solo se pueden concatenar textos");
    KeyExpr::Node cat{KeyExpr::Node::kConcat};
    cat.kids.push_back(first);
    cat.width = nodes_[first].width;
    do {
      int k;
      VType kt;
      LIBRATEX_RETURN_IF_ERROR(Term(&k, &kt));
      if (kt != VType::kChar) return Err("solo se pueden concatenar textos");
      cat.kids.push_back(k);
      cat.width += nodes_[k].width;
    } while (Eat('+'));
    nodes_.push_back(cat);
    *node = static_cast<int>(nodes_.size()) - 1;
    *type = VType::kChar;
    return Status::OK();
  }

  Status Integer(int* v) {
    Skip();
    size_t s = p_;
    while (p_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p_]))) ++p_;
    // The limit of three digits means std::stoi never sees more than 999.
    if (s == p_ || p_ - s > 3) return Err("se esperaba un número");
    *v = std::stoi(std::string(t_.substr(s, p_ - s)));
    return Status::OK();
  }

  Status Term(int* node, VType* type) {
    Skip();
    size_t s = p_;
    while (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '_'))
      ++p_;
    if (s == p_) return Err("se esperaba un campo o una función");
    std::string name(t_.substr(s, p_ - s));
    // The name is upper-cased before it is compared with the table's field names and the function
    // names. A name followed by "(" is always taken as a function.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (Eat('(')) return Call(name, node, type);
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].name != name) continue;
      KeyExpr::Node n{KeyExpr::Node::kField};
      n.offset = offsets_[i];
      n.width = fields_[i].width;
      n.type = fields_[i].type;
      n.decimals = fields_[i].decimals;
      nodes_.push_back(n);
      *node = static_cast<int>(nodes_.size()) - 1;
      *type = n.type == FieldType::kNumeric ? VType::kNum
              : n.type == FieldType::kDate  ? VType::kDate
                                            : VType::kChar;
      return Status::OK();
    }
    return Err("la tabla no tiene el campo " + name);
  }

  Status Call(const std::string& fn, int* node, VType* type) {
    int arg;
    VType at;
    LIBRATEX_RETURN_IF_ERROR(Expr(&arg, &at));
    // The node starts as kStr and its kind changes per function. Every function yields text, so a
    // numeric or date value can be a key's root only as a lone field.
    KeyExpr::Node n{KeyExpr::Node::kStr};
    n.kids.push_back(arg);
    if (fn == "STR") {
      if (at != VType::kNum) return Err("STR necesita un número");
      // Without a width, STR gives 10 bytes, so str(RENTANUM) on " 12" yields eight spaces before
      // 12.
      n.width = 10;
      if (Eat(',')) {
        LIBRATEX_RETURN_IF_ERROR(Integer(&n.width));
        if (Eat(',')) LIBRATEX_RETURN_IF_ERROR(Integer(&n.decimals));
      }
      if (n.width < 1 || n.width > 20 || n.decimals > 15) return Err("ancho de STR no válido");
    } else if (fn == "DTOS") {
      if (at != VType::kDate) return Err("DTOS necesita una fecha");
      n.kind = KeyExpr::Node::kDtos;
      n.width = 8;
    } else if (fn == "UPPER") {
      if (at != VType::kChar) return Err("UPPER necesita un texto");
      n.kind = KeyExpr::Node::kUpper;
      n.width = nodes_[arg].width;
    } else if (fn == "SUBSTR") {
      if (at != VType::kChar) return Err("SUBSTR necesita un texto");
      n.kind = KeyExpr::Node::kSubstr;
      int start = 0, len = 0;
      if (!Eat(',')) return Err("SUBSTR necesita la posición");
      LIBRATEX_RETURN_IF_ERROR(Integer(&start));
      // avail counts the bytes from start to the end of the argument. substr(DECLANOM,2,3) has
      // avail 7 and takes 3; substr(APARTADO,3) has avail 0 and is rejected.
      int avail = nodes_[arg].width - start + 1;
      len = avail;
      if (Eat(',')) LIBRATEX_RETURN_IF_ERROR(Integer(&len));
      if (start < 1 || len < 1 || len > avail) return Err("SUBSTR fuera del texto");
      n.start = start - 1;
      n.width = len;
    } else {
      return Err("función desconocida " + fn);
    }
    if (!Eat(')')) return Err("falta \")\"");
    nodes_.push_back(n);
    *node = static_cast<int>(nodes_.size()) - 1;
    *type = VType::kChar;
    return Status::OK();
  }

  std::string_view t_;
  const std::vector<FieldDef>& fields_;
  std::vector<KeyExpr::Node>& nodes_;
  std::vector<int> offsets_;
  size_t p_ = 0;
  std::string where_;
};

// Appends the bytes of node i for record rec to out. rec points at the deleted flag, matching the
// offsets the parser computed.
void Eval(const std::vector<KeyExpr::Node>& nodes, int i, const char* rec, std::string* out) {
  const KeyExpr::Node& n = nodes[i];
  switch (n.kind) {
    case KeyExpr::Node::kField:
      out->append(rec + n.offset, n.width);
      return;
    case KeyExpr::Node::kConcat:
      for (int k : n.kids) Eval(nodes, k, rec, out);
      return;
    case KeyExpr::Node::kStr: {
      const KeyExpr::Node& f = nodes[n.kids[0]];
      std::string_view raw(rec + f.offset, f.width);
      // The common case copies the stored digits: same width, integers.
      if (f.width == n.width && f.decimals == 0 && n.decimals == 0 && raw.find('.') == raw.npos &&
          raw.back() != ' ' && raw.find_first_not_of(" -0123456789") == raw.npos) {
        out->append(raw);
        return;
      }
      // Otherwise the stored text is parsed and reformatted: VALOR "  -12.35" under str(VALOR,8,1)
      // becomes "   -12.4". When FormatNumber fails, as it does for str(VALOR,2), the key is
      // filled with width asterisks so its length stays fixed.
      std::string s;
      if (!FormatNumber(ParseNumber(raw), n.width, n.decimals, &s).ok()) s.assign(n.width, '*');
      out->append(s);
      return;
    }
    case KeyExpr::Node::kDtos: {
      const KeyExpr::Node& f = nodes[n.kids[0]];
      // The date field's stored YYYYMMDD bytes are already the DTOS text.
      out->append(rec + f.offset, 8);
      return;
    }
    case KeyExpr::Node::kUpper: {
      // Only the bytes the child appends, from at onward, are upper-cased, and only ASCII a to z;
      // every other byte is left unchanged.
      size_t at = out->size();
      Eval(nodes, n.kids[0], rec, out);
      for (size_t k = at; k < out->size(); ++k) {
        char& c = (*out)[k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      return;
    }
    case KeyExpr::Node::kSubstr: {
      std::string tmp;
      // The child is evaluated into its own string so that start counts from the child's first
      // byte rather than from the start of out.
      Eval(nodes, n.kids[0], rec, &tmp);
      out->append(tmp, n.start, n.width);
      return;
    }
  }
}

}  // namespace

KeyExpr::KeyExpr() = default;

Status KeyExpr::Parse(std::string_view text, const std::vector<FieldDef>& fields, KeyExpr* out) {
  auto nodes = std::make_shared<std::vector<Node>>();
  Parser p(text, fields, nodes.get());
  int root;
  VType type;
  LIBRATEX_RETURN_IF_ERROR(p.Parse(&root, &type));
  KeyExpr e;
  e.text_ = std::string(text);
  e.root_ = root;
  // A numeric or date root is always a single field node (Call and Expr only produce text), and it
  // is stored in the index as an 8-byte double.
  e.numeric_ = type != VType::kChar;
  e.length_ = e.numeric_ ? 8 : (*nodes)[root].width;
  // On any error, *out is left untouched.
  if (e.length_ > layout::ndx::kMaxKeyLength)
    return Status::InvalidArgument("expresión de clave \"" + e.text_ +
                                   "\": clave de más de 100 caracteres");
  // Because the node vector is shared, copies of a KeyExpr reuse the same compiled form.
  e.nodes_ = std::move(nodes);
  *out = std::move(e);
  return Status::OK();
}

bool KeyExpr::numeric() const { return numeric_; }
int KeyExpr::length() const { return length_; }
const std::string& KeyExpr::text() const { return text_; }

void KeyExpr::EvalText(const char* record, std::string* out) const {
  // Clearing first, unlike AppendText, leaves out holding only this record's key.
  out->clear();
  Eval(*nodes_, root_, record, out);
}

void KeyExpr::AppendText(const char* record, std::string* out) const {
  Eval(*nodes_, root_, record, out);
}

double KeyExpr::EvalNumber(const char* record) const {
  // Reads the root node's field directly, which is meaningful only for numeric keys, whose root is
  // always a field.
  const Node& n = (*nodes_)[root_];
  std::string_view raw(record + n.offset, n.width);
  if (n.type == FieldType::kDate) return DateToJulian(raw);
  return ParseNumber(raw);
}

double DateToJulian(std::string_view d) {
  // Anything other than eight digits, including a blank date, gives 0.
  if (d.size() != 8 || d.find_first_not_of("0123456789") != d.npos) return 0;
  const int y = std::stoi(std::string(d.substr(0, 4)));
  const int m = std::stoi(std::string(d.substr(4, 2)));
  const int day = std::stoi(std::string(d.substr(6, 2)));
  // Other programs' impossible dates (31 April) run on into the next month.
  return static_cast<double>(DayNumber(y, m, day) + kJulianDayOfDayZero);
}

}  // namespace libratex::store
