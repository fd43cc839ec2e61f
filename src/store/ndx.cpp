#include "store/ndx.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "store/dbf_format.h"
#include "store/table.h"

namespace libratex::store {

namespace L = layout::ndx;
using layout::Get;
using layout::Put;

namespace {

// Doubles as bytes whose plain order is numeric order.
std::string EncodeDouble(double v) {
  if (v == 0) v = 0;  // -0 and +0 are one key
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  bits = (bits & (1ULL << 63)) ? ~bits : bits | (1ULL << 63);
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
  return out;
}

double DecodeDouble(std::string_view key) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<uint8_t>(key[i]);
  bits = (bits & (1ULL << 63)) ? bits & ~(1ULL << 63) : ~bits;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

struct Page {
  bool leaf = true;
  uint32_t n = 0;               // keys
  std::vector<uint32_t> child;  // n+1 in a branch, empty in a leaf
  std::vector<uint32_t> rec;    // n
  std::string keys;             // n * key length, canonical
};

}  // namespace

struct Index::Impl {
  Env* env;
  std::string path;
  std::unique_ptr<File> file;
  KeyExpr expr;
  bool unique = false;
  bool numeric = false;
  int keylen = 0;
  int group = 0;
  int maxkeys = 0;
  // Header as last seen.
  uint32_t root = 0;
  uint32_t page_count = 0;
  uint32_t generation = 0;
  std::unordered_map<uint32_t, Page> cache;

  Status Err(const std::string& what, uint32_t page = 0) {
    std::string d = what;
    if (page) d += " (página " + std::to_string(page) + ")";
    return Status::Corruption(d).WithFile(path);
  }

  int Compare(const Page& p, uint32_t i, std::string_view key, uint32_t recno) const {
    size_t n = std::min<size_t>(key.size(), keylen);
    int c = n ? std::memcmp(p.keys.data() + static_cast<size_t>(i) * keylen, key.data(), n) : 0;
    if (c != 0) return c;
    if (p.rec[i] != recno) return p.rec[i] < recno ? -1 : 1;
    return 0;
  }
  // First i with entry >= (key, recno); n when none.
  uint32_t LowerBound(const Page& p, std::string_view key, uint32_t recno) const {
    uint32_t lo = 0, hi = p.n;
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      if (Compare(p, mid, key, recno) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  int CompareKey(const Page& p, uint32_t i, std::string_view key) const {
    size_t n = std::min<size_t>(key.size(), keylen);
    return n ? std::memcmp(p.keys.data() + static_cast<size_t>(i) * keylen, key.data(), n) : 0;
  }
  // Branch keys are the highest key of their child, without a record
  // number, so equal keys may run across several children: a search goes
  // to the first child whose key is >= the target key (lower) or to the
  // first whose key is > it (upper).
  uint32_t ChildFor(const Page& p, std::string_view key, bool upper) const {
    uint32_t lo = 0, hi = p.n;
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      int c = CompareKey(p, mid, key);
      if (upper ? c <= 0 : c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  // Re-reads the header; forgets cached pages when another writer moved
  // the generation on.
  Status Refresh() {
    char h[24];
    size_t got = 0;
    LIBRATEX_RETURN_IF_ERROR(file->ReadAt(0, sizeof h, h, &got));
    if (got < sizeof h) return Err("cabecera de índice incompleta");
    uint32_t r = Get(h, L::kRootPage), pc = Get(h, L::kPageCount), g = Get(h, L::kGeneration);
    if (r != root || pc != page_count || g != generation) {
      cache.clear();
      root = r;
      page_count = pc;
      generation = g;
    }
    if (root == 0 || root >= page_count) return Err("página raíz no válida");
    return Status::OK();
  }

  Status Decode(uint32_t num, const char* b, Page* p) {
    uint32_t n = Get(b, L::kEntryCount);
    if (n > static_cast<uint32_t>(maxkeys) + 1) return Err("página con demasiadas claves", num);
    const char* e0 = b + L::kEntries;
    uint32_t first_child = Get(e0, L::kEntryChild);
    p->leaf = first_child == 0;
    if (!p->leaf && n > static_cast<uint32_t>(maxkeys))
      return Err("página con demasiadas claves", num);
    // Whatever the header allows, the entries (and a branch's last child
    // pointer) must lie inside the page.
    const uint64_t used = L::kEntries + static_cast<uint64_t>(n) * group + (p->leaf ? 0 : 4);
    if (used > static_cast<uint64_t>(L::kPageSize)) return Err("página con demasiadas claves", num);
    p->n = n;
    p->rec.resize(n);
    p->keys.resize(static_cast<size_t>(n) * keylen);
    p->child.clear();
    for (uint32_t i = 0; i <= n; ++i) {
      const char* e = e0 + static_cast<size_t>(i) * group;
      if (i == n) {
        if (!p->leaf) p->child.push_back(Get(e, L::kEntryChild));
        break;
      }
      uint32_t c = Get(e, L::kEntryChild);
      if (p->leaf != (c == 0)) return Err("página mezcla hojas y ramas", num);
      if (!p->leaf) p->child.push_back(c);
      p->rec[i] = Get(e, L::kEntryRecord);
      char* k = p->keys.data() + static_cast<size_t>(i) * keylen;
      if (numeric) {
        double v;
        std::memcpy(&v, e + L::kEntryKey, 8);
        std::string enc = EncodeDouble(v);
        std::memcpy(k, enc.data(), 8);
      } else {
        std::memcpy(k, e + L::kEntryKey, keylen);
      }
    }
    for (uint32_t c : p->child)
      if (c == 0 || c >= page_count || c == num) return Err("puntero de página no válido", num);
    return Status::OK();
  }

  void Encode(const Page& p, char* b) const {
    std::memset(b, 0, L::kPageSize);
    Put(b, L::kEntryCount, p.n);
    char* e0 = b + L::kEntries;
    for (uint32_t i = 0; i < p.n; ++i) {
      char* e = e0 + static_cast<size_t>(i) * group;
      Put(e, L::kEntryChild, p.leaf ? 0 : p.child[i]);
      // Branch entries carry no record number: readers take a non-zero one
      // as a data entry.
      Put(e, L::kEntryRecord, p.leaf ? p.rec[i] : 0);
      const char* k = p.keys.data() + static_cast<size_t>(i) * keylen;
      if (numeric) {
        double v = DecodeDouble(std::string_view(k, 8));
        std::memcpy(e + L::kEntryKey, &v, 8);
      } else {
        std::memcpy(e + L::kEntryKey, k, keylen);
      }
    }
    if (!p.leaf) Put(e0 + static_cast<size_t>(p.n) * group, L::kEntryChild, p.child[p.n]);
  }

  Status Load(uint32_t num, const Page** out) {
    auto it = cache.find(num);
    if (it != cache.end()) {
      *out = &it->second;
      return Status::OK();
    }
    if (num == 0 || num >= page_count) return Err("puntero de página no válido", num);
    char b[L::kPageSize];
    size_t got = 0;
    LIBRATEX_RETURN_IF_ERROR(
        file->ReadAt(static_cast<uint64_t>(num) * L::kPageSize, L::kPageSize, b, &got));
    if (got < static_cast<size_t>(L::kPageSize)) return Err("fichero de índice cortado", num);
    if (cache.size() > 50000) cache.clear();
    Page p;
    LIBRATEX_RETURN_IF_ERROR(Decode(num, b, &p));
    *out = &cache.emplace(num, std::move(p)).first->second;
    return Status::OK();
  }

  Status Store(uint32_t num, Page p) {
    char b[L::kPageSize];
    Encode(p, b);
    Status s =
        file->WriteAt(static_cast<uint64_t>(num) * L::kPageSize, std::string_view(b, L::kPageSize));
    if (!s.ok()) {
      cache.clear();
      return s;
    }
    cache[num] = std::move(p);
    return Status::OK();
  }

  // The change counter on disk, 0 when unreadable.
  uint32_t DiskGeneration() {
    char h[12];
    size_t got = 0;
    if (!file->ReadAt(0, sizeof h, h, &got).ok() || got < sizeof h) return 0;
    return Get(h, L::kGeneration);
  }

  Status WriteHeader() {
    char h[12];
    Put(h, L::kRootPage, root);
    Put(h, L::kPageCount, page_count);
    Put(h, L::kGeneration, generation);
    return file->WriteAt(0, std::string_view(h, 12));
  }

  // Marks the file as changed before touching any page, so that a reader
  // of another station never trusts its cache across a half-done change.
  Status BeginChange() {
    ++generation;
    return WriteHeader();
  }

  struct Step {
    uint32_t page;
    uint32_t idx;
  };

  // Descends to the leaf where (key, recno) belongs; `path` ends with the
  // leaf and the lower-bound position in it.
  Status Descend(std::string_view key, uint32_t recno, bool upper, std::vector<Step>* path) {
    path->clear();
    uint32_t num = root;
    for (int depth = 0;; ++depth) {
      if (depth > 32) return Err("árbol de índice con ciclos", num);
      const Page* p;
      LIBRATEX_RETURN_IF_ERROR(Load(num, &p));
      uint32_t i = p->leaf ? LowerBound(*p, key, recno) : ChildFor(*p, key, upper);
      path->push_back({num, i});
      if (p->leaf) return Status::OK();
      num = p->child[i];
    }
  }

  // Moves `path` to the first position of the next leaf; false at the end.
  Status NextLeaf(std::vector<Step>* path, bool* has) {
    path->pop_back();
    while (!path->empty()) {
      const Page* b;
      LIBRATEX_RETURN_IF_ERROR(Load(path->back().page, &b));
      if (path->back().idx < b->n) break;
      path->pop_back();
    }
    *has = !path->empty();
    if (!*has) return Status::OK();
    ++path->back().idx;
    return DescendEdge(path, false);
  }

  // The place of (key, recno) in tree order: every entry before the leaf
  // position is smaller, the one at it (or at the start of the next leaf
  // when the position is the leaf's end) is not.
  Status Find(std::string_view key, uint32_t recno, std::vector<Step>* path) {
    // Appends and recent records sit at the end of their run of equal keys.
    LIBRATEX_RETURN_IF_ERROR(Descend(key, recno, true, path));
    if (path->back().idx > 0) return Status::OK();
    LIBRATEX_RETURN_IF_ERROR(Descend(key, recno, false, path));
    for (uint64_t steps = 0;; ++steps) {
      if (steps > page_count) return Err("árbol de índice con ciclos", path->back().page);
      const Page* leaf;
      LIBRATEX_RETURN_IF_ERROR(Load(path->back().page, &leaf));
      if (path->back().idx < leaf->n) return Status::OK();
      std::vector<Step> next = *path;
      bool has;
      LIBRATEX_RETURN_IF_ERROR(NextLeaf(&next, &has));
      if (!has) return Status::OK();
      const Page* nl;
      LIBRATEX_RETURN_IF_ERROR(Load(next.back().page, &nl));
      if (nl->n == 0 || Compare(*nl, 0, key, recno) >= 0) return Status::OK();
      next.back().idx = LowerBound(*nl, key, recno);
      *path = std::move(next);
    }
  }

  // The branch key bounding the leaf of `path` on the right; false for the
  // rightmost leaf.
  Status RightBound(const std::vector<Step>& path, std::string* key, bool* bounded) {
    *bounded = false;
    for (size_t lv = path.size() - 1; lv-- > 0;) {
      const Page* b;
      LIBRATEX_RETURN_IF_ERROR(Load(path[lv].page, &b));
      if (path[lv].idx < b->n) {
        key->assign(b->keys, static_cast<size_t>(path[lv].idx) * keylen, keylen);
        *bounded = true;
        return Status::OK();
      }
    }
    return Status::OK();
  }

  // From a path, the entry at the leaf position or the first after it.
  Status Settle(std::vector<Step>* path, IndexEntry* out, bool* valid) {
    // A sound tree passes each leaf once; more steps than pages means the
    // pages lead round in circles.
    for (uint64_t steps = 0;; ++steps) {
      if (steps > page_count) return Err("árbol de índice con ciclos", path->back().page);
      const Page* leaf;
      LIBRATEX_RETURN_IF_ERROR(Load(path->back().page, &leaf));
      uint32_t i = path->back().idx;
      if (i < leaf->n) {
        out->key.assign(leaf->keys.data() + static_cast<size_t>(i) * keylen, keylen);
        out->recno = leaf->rec[i];
        *valid = true;
        return Status::OK();
      }
      // Up to the first ancestor with a child to the right.
      path->pop_back();
      while (!path->empty()) {
        const Page* b;
        LIBRATEX_RETURN_IF_ERROR(Load(path->back().page, &b));
        if (path->back().idx < b->n) break;
        path->pop_back();
      }
      if (path->empty()) {
        *valid = false;
        return Status::OK();
      }
      ++path->back().idx;
      LIBRATEX_RETURN_IF_ERROR(DescendEdge(path, false));
    }
  }

  // Descends from the child chosen at the end of `path` to its leftmost
  // (or rightmost) leaf.
  Status DescendEdge(std::vector<Step>* path, bool rightmost) {
    for (int depth = 0;; ++depth) {
      // A path longer than any real tree is deep means a child pointer leads
      // back up: walking on would never end.
      if (depth > 32 || path->size() > 32)
        return Err("árbol de índice con ciclos", path->back().page);
      const Page* b;
      LIBRATEX_RETURN_IF_ERROR(Load(path->back().page, &b));
      if (b->leaf) return Status::OK();
      uint32_t c = b->child[path->back().idx];
      const Page* p;
      LIBRATEX_RETURN_IF_ERROR(Load(c, &p));
      path->push_back({c, rightmost ? (p->leaf ? (p->n ? p->n - 1 : 0) : p->n) : 0});
      if (p->leaf) return Status::OK();
    }
  }

  Status Allocate(uint32_t* num) {
    *num = page_count++;
    return Status::OK();
  }

  // Inserts (child, key, rec) before position `idx` of branch `path[level]`,
  // splitting upwards as needed.
  Status InsertIntoBranch(std::vector<Step>& path, int level, uint32_t new_child,
                          std::string_view key, uint32_t rec) {
    if (level < 0) {
      // The old root was split: a new root above both halves.
      uint32_t nr;
      LIBRATEX_RETURN_IF_ERROR(Allocate(&nr));
      Page r;
      r.leaf = false;
      r.n = 1;
      r.child = {new_child, root};
      r.rec = {rec};
      r.keys.assign(key);
      LIBRATEX_RETURN_IF_ERROR(Store(nr, std::move(r)));
      root = nr;
      return WriteHeader();
    }
    const Page* cur;
    LIBRATEX_RETURN_IF_ERROR(Load(path[level].page, &cur));
    Page b = *cur;
    uint32_t idx = path[level].idx;
    b.child.insert(b.child.begin() + idx, new_child);
    b.rec.insert(b.rec.begin() + idx, rec);
    b.keys.insert(static_cast<size_t>(idx) * keylen, key);
    ++b.n;
    if (b.n <= static_cast<uint32_t>(maxkeys)) return Store(path[level].page, std::move(b));
    // Left part goes to a new page; the right part keeps the page number, so
    // the parent's entry for it stays right.
    uint32_t m = b.n / 2;  // keys 0..m-1 and children 0..m go left; key m rises
    Page left;
    left.leaf = false;
    left.n = m;
    left.child.assign(b.child.begin(), b.child.begin() + m + 1);
    left.rec.assign(b.rec.begin(), b.rec.begin() + m);
    left.keys = b.keys.substr(0, static_cast<size_t>(m) * keylen);
    std::string up_key = b.keys.substr(static_cast<size_t>(m) * keylen, keylen);
    uint32_t up_rec = 0;
    Page right;
    right.leaf = false;
    right.n = b.n - m - 1;
    right.child.assign(b.child.begin() + m + 1, b.child.end());
    right.rec.assign(b.rec.begin() + m + 1, b.rec.end());
    right.keys = b.keys.substr(static_cast<size_t>(m + 1) * keylen);
    uint32_t ln;
    LIBRATEX_RETURN_IF_ERROR(Allocate(&ln));
    LIBRATEX_RETURN_IF_ERROR(Store(ln, std::move(left)));
    LIBRATEX_RETURN_IF_ERROR(Store(path[level].page, std::move(right)));
    LIBRATEX_RETURN_IF_ERROR(WriteHeader());
    return InsertIntoBranch(path, level - 1, ln, up_key, up_rec);
  }
};

Index::Index(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Index::~Index() = default;

static Status SetUp(Index::Impl* im, std::string_view expression,
                    const std::vector<FieldDef>& fields) {
  Status s = KeyExpr::Parse(expression, fields, &im->expr);
  if (!s.ok()) return s.WithFile(im->path);
  im->numeric = im->expr.numeric();
  im->keylen = im->expr.length();
  im->group = L::GroupLength(im->keylen);
  im->maxkeys = L::KeysPerPage(im->keylen);
  return Status::OK();
}

Status Index::Create(Env* env, const std::string& path, std::string_view expression,
                     const std::vector<FieldDef>& fields, bool unique,
                     std::unique_ptr<Index>* out) {
  auto im = std::make_unique<Impl>();
  im->env = env;
  im->path = path;
  im->unique = unique;
  if (expression.size() > static_cast<size_t>(L::kMaxExpression) ||
      expression.find_first_of(" \t") != std::string_view::npos)
    return Status::InvalidArgument("expresión de clave demasiado larga o con blancos")
        .WithFile(path);
  LIBRATEX_RETURN_IF_ERROR(SetUp(im.get(), expression, fields));
  if (env->FileExists(path)) {
    // A file being replaced keeps counting changes where it was.
    std::unique_ptr<File> old;
    if (env->OpenFile(path, OpenMode::kReadOnly, &old).ok()) {
      im->file = std::move(old);
      im->generation = im->DiskGeneration();
    }
  }
  LIBRATEX_RETURN_IF_ERROR(env->OpenFile(path, OpenMode::kCreateTruncate, &im->file));
  std::unique_ptr<Index> idx(new Index(std::move(im)));
  std::vector<IndexEntry> none;
  LIBRATEX_RETURN_IF_ERROR(idx->Build(&none));
  *out = std::move(idx);
  return Status::OK();
}

Status Index::Open(Env* env, const std::string& path, const std::vector<FieldDef>& fields,
                   std::unique_ptr<Index>* out) {
  auto im = std::make_unique<Impl>();
  im->env = env;
  im->path = path;
  Status s = env->OpenFile(path, OpenMode::kReadWrite, &im->file);
  if (s.IsIOError()) s = env->OpenFile(path, OpenMode::kReadOnly, &im->file);
  LIBRATEX_RETURN_IF_ERROR(s);
  char h[L::kPageSize];
  size_t got = 0;
  LIBRATEX_RETURN_IF_ERROR(im->file->ReadAt(0, sizeof h, h, &got));
  if (got < sizeof h) return im->Err("no es un índice: cabecera incompleta");
  const char* e = h + L::kExpression;
  size_t elen = strnlen(e, L::kMaxExpression);
  if (elen == 0 || elen == static_cast<size_t>(L::kMaxExpression))
    return im->Err("no es un índice: sin expresión de clave");
  std::string expr(e, elen);
  im->unique = h[L::kUnique.offset] != 0;
  s = SetUp(im.get(), expr, fields);
  if (!s.ok()) return s;
  uint32_t keylen = Get(h, L::kKeyLength), type = Get(h, L::kKeyType);
  if (keylen != static_cast<uint32_t>(im->keylen) || type != (im->numeric ? 1u : 0u))
    return im->Err("la longitud o el tipo de clave no corresponden a la expresión " + expr);
  uint32_t group = Get(h, L::kGroupLength);
  if (group >= static_cast<uint32_t>(keylen + 8) &&
      group <= static_cast<uint32_t>(L::kPageSize - 8)) {
    // Written by another program: take its entry spacing and page capacity.
    im->group = static_cast<int>(group);
    uint32_t per = Get(h, L::kKeysPerPage);
    im->maxkeys = std::min<int>(static_cast<int>((L::kPageSize - 8) / group),
                                per > 0 ? static_cast<int>(per) : 1 << 30);
    // Splitting a page needs room for two keys in it.
    if (im->maxkeys < 2)
      return im->Err("claves por página no válido (" + std::to_string(im->maxkeys) + ")");
  } else {
    return im->Err("longitud de entrada no válida");
  }
  uint64_t size = 0;
  LIBRATEX_RETURN_IF_ERROR(im->file->Size(&size));
  uint32_t pc = Get(h, L::kPageCount);
  if (static_cast<uint64_t>(pc) * L::kPageSize > size + L::kPageSize)
    return im->Err("el índice dice tener más páginas que el fichero");
  LIBRATEX_RETURN_IF_ERROR(im->Refresh());
  out->reset(new Index(std::move(im)));
  return Status::OK();
}

const std::string& Index::Path() const { return impl_->path; }
const KeyExpr& Index::Expr() const { return impl_->expr; }
bool Index::Unique() const { return impl_->unique; }

std::string Index::KeyOf(const char* record) const {
  if (impl_->numeric) return EncodeDouble(impl_->expr.EvalNumber(record));
  std::string k;
  impl_->expr.EvalText(record, &k);
  return k;
}

std::string Index::NumericKey(double value) const { return EncodeDouble(value); }

std::string Index::DisplayKey(std::string_view canonical) const {
  if (!impl_->numeric || canonical.size() != 8) return std::string(canonical);
  std::string s;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", DecodeDouble(canonical));
  return buf;
}

Status Index::Insert(std::string_view key, uint32_t recno) {
  Impl& m = *impl_;
  LIBRATEX_RETURN_IF_ERROR(m.Refresh());
  if (m.unique) {
    IndexEntry e;
    bool valid = false;
    LIBRATEX_RETURN_IF_ERROR(SeekGE(key, 0, &e, &valid));
    if (valid && e.key == key) return Status::OK();
  }
  std::vector<Impl::Step> path;
  LIBRATEX_RETURN_IF_ERROR(m.Find(key, recno, &path));
  const Page* cur;
  LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &cur));
  uint32_t pos = path.back().idx;
  if (pos < cur->n && m.Compare(*cur, pos, key, recno) == 0) return Status::OK();
  if (pos == cur->n) {
    // At the end of a leaf the key must not pass the branch key above it;
    // otherwise it opens the next leaf.
    std::string bound;
    bool bounded;
    LIBRATEX_RETURN_IF_ERROR(m.RightBound(path, &bound, &bounded));
    if (bounded && key.substr(0, m.keylen) > std::string_view(bound)) {
      bool has;
      LIBRATEX_RETURN_IF_ERROR(m.NextLeaf(&path, &has));
      if (!has) return m.Err("hoja siguiente perdida");
      LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &cur));
      pos = 0;
    }
  }
  LIBRATEX_RETURN_IF_ERROR(m.BeginChange());
  Page leaf = *cur;
  leaf.rec.insert(leaf.rec.begin() + pos, recno);
  leaf.keys.insert(static_cast<size_t>(pos) * m.keylen, key.substr(0, m.keylen));
  ++leaf.n;
  if (leaf.n <= static_cast<uint32_t>(m.maxkeys)) return m.Store(path.back().page, std::move(leaf));
  uint32_t half = leaf.n / 2;
  Page left;
  left.n = half;
  left.rec.assign(leaf.rec.begin(), leaf.rec.begin() + half);
  left.keys = leaf.keys.substr(0, static_cast<size_t>(half) * m.keylen);
  std::string up_key = left.keys.substr(static_cast<size_t>(half - 1) * m.keylen);
  uint32_t up_rec = 0;
  Page right;
  right.n = leaf.n - half;
  right.rec.assign(leaf.rec.begin() + half, leaf.rec.end());
  right.keys = leaf.keys.substr(static_cast<size_t>(half) * m.keylen);
  uint32_t ln;
  LIBRATEX_RETURN_IF_ERROR(m.Allocate(&ln));
  LIBRATEX_RETURN_IF_ERROR(m.Store(ln, std::move(left)));
  LIBRATEX_RETURN_IF_ERROR(m.Store(path.back().page, std::move(right)));
  LIBRATEX_RETURN_IF_ERROR(m.WriteHeader());
  path.pop_back();
  return m.InsertIntoBranch(path, static_cast<int>(path.size()) - 1, ln, up_key, up_rec);
}

Status Index::Remove(std::string_view key, uint32_t recno) {
  Impl& m = *impl_;
  LIBRATEX_RETURN_IF_ERROR(m.Refresh());
  std::vector<Impl::Step> path;
  LIBRATEX_RETURN_IF_ERROR(m.Find(key, recno, &path));
  const Page* cur;
  LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &cur));
  if (path.back().idx == cur->n && path.size() > 1) {
    bool has;
    std::vector<Impl::Step> next = path;
    LIBRATEX_RETURN_IF_ERROR(m.NextLeaf(&next, &has));
    if (has) {
      path = std::move(next);
      LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &cur));
    }
  }
  uint32_t pos = path.back().idx;
  if (pos >= cur->n || m.Compare(*cur, pos, key, recno) != 0) {
    if (m.unique) return Status::OK();
    return Status::NotFound("la clave no está en el índice").WithFile(m.path).WithRecord(recno);
  }
  LIBRATEX_RETURN_IF_ERROR(m.BeginChange());
  Page leaf = *cur;
  leaf.rec.erase(leaf.rec.begin() + pos);
  leaf.keys.erase(static_cast<size_t>(pos) * m.keylen, m.keylen);
  --leaf.n;
  if (leaf.n > 0 || path.size() == 1) return m.Store(path.back().page, std::move(leaf));
  // The leaf is empty: unlink it from its parent (the page is left unused
  // until the next rebuild).
  path.pop_back();
  const Page* pc;
  LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &pc));
  Page parent = *pc;
  uint32_t i = path.back().idx;
  if (i < parent.n) {
    parent.child.erase(parent.child.begin() + i);
    parent.rec.erase(parent.rec.begin() + i);
    parent.keys.erase(static_cast<size_t>(i) * m.keylen, m.keylen);
  } else {
    parent.child.pop_back();
    parent.rec.pop_back();
    parent.keys.resize(parent.keys.size() - m.keylen);
  }
  --parent.n;
  if (parent.n > 0) return m.Store(path.back().page, std::move(parent));
  // A branch left with one child is replaced by that child, since readers
  // take a page without keys as empty.
  uint32_t only = parent.child[0];
  if (path.size() == 1) {
    m.root = only;
    return m.WriteHeader();
  }
  path.pop_back();
  const Page* gc;
  LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &gc));
  Page grand = *gc;
  grand.child[path.back().idx] = only;
  return m.Store(path.back().page, std::move(grand));
}

Status Index::Build(std::vector<IndexEntry>* entries) {
  const size_t kl = static_cast<size_t>(impl_->keylen);
  std::string keys;
  keys.reserve(entries->size() * kl);
  std::vector<uint32_t> recnos;
  recnos.reserve(entries->size());
  for (const IndexEntry& e : *entries) {
    size_t at = keys.size();
    keys.append(e.key, 0, kl);
    keys.resize(at + kl, ' ');
    recnos.push_back(e.recno);
  }
  return BuildSorted(keys, recnos);
}

Status Index::BuildSorted(std::string_view keys, const std::vector<uint32_t>& recnos) {
  Impl& m = *impl_;
  namespace PL = layout::ndx;
  const size_t kl = static_cast<size_t>(m.keylen), group = static_cast<size_t>(m.group);
  const size_t total = recnos.size();
  if (keys.size() != total * kl)
    return Status::InvalidArgument("claves y registros no casan").WithFile(m.path);
  const size_t per = static_cast<size_t>(m.maxkeys);
  // Pages are laid out straight into the file image: page 0 the header,
  // then the leaves, then each branch level up to the root.
  struct Ref {
    uint32_t page;
    const char* key;  // highest key below, canonical
  };
  std::vector<Ref> level;
  size_t nleaves = std::max<size_t>(1, (total + per - 1) / per);
  size_t npages_guess = 1 + nleaves * 2 + 16;
  std::string file;
  file.reserve(npages_guess * PL::kPageSize);
  file.assign(PL::kPageSize, '\0');
  auto put_key = [&](char* dst, const char* canonical) {
    if (m.numeric) {
      double v = DecodeDouble(std::string_view(canonical, 8));
      std::memcpy(dst, &v, 8);
    } else {
      std::memcpy(dst, canonical, kl);
    }
  };
  size_t at = 0;
  for (size_t l = 0; l < nleaves; ++l) {
    size_t take = total / nleaves + (l < total % nleaves ? 1 : 0);
    size_t base = file.size();
    file.resize(base + PL::kPageSize, '\0');
    char* pg = file.data() + base;
    Put(pg, PL::kEntryCount, static_cast<uint32_t>(take));
    for (size_t k = 0; k < take; ++k, ++at) {
      char* e = pg + PL::kEntries + k * group;
      Put(e, PL::kEntryRecord, recnos[at]);
      put_key(e + PL::kEntryKey, keys.data() + at * kl);
    }
    level.push_back({static_cast<uint32_t>(base / PL::kPageSize),
                     take ? keys.data() + (at - 1) * kl : nullptr});
  }
  while (level.size() > 1) {
    size_t cap = per + 1;
    size_t nb = (level.size() + cap - 1) / cap;
    std::vector<Ref> up;
    size_t pos = 0;
    for (size_t b = 0; b < nb; ++b) {
      size_t take = level.size() / nb + (b < level.size() % nb ? 1 : 0);
      size_t base = file.size();
      file.resize(base + PL::kPageSize, '\0');
      char* pg = file.data() + base;
      Put(pg, PL::kEntryCount, static_cast<uint32_t>(take - 1));
      for (size_t k = 0; k < take; ++k, ++pos) {
        char* e = pg + PL::kEntries + k * group;
        Put(e, PL::kEntryChild, level[pos].page);
        if (k + 1 < take) put_key(e + PL::kEntryKey, level[pos].key);
      }
      up.push_back({static_cast<uint32_t>(base / PL::kPageSize), level[pos - 1].key});
    }
    level.swap(up);
  }
  uint32_t pages = static_cast<uint32_t>(file.size() / PL::kPageSize);
  char* h = file.data();
  // Past any counter another station may have cached for this file.
  uint32_t gen = std::max(m.generation, m.DiskGeneration()) + 1;
  Put(h, PL::kRootPage, level[0].page);
  Put(h, PL::kPageCount, pages);
  Put(h, PL::kGeneration, gen);
  Put(h, PL::kKeyLength, m.keylen);
  Put(h, PL::kKeysPerPage, m.maxkeys);
  Put(h, PL::kKeyType, m.numeric ? 1 : 0);
  Put(h, PL::kGroupLength, m.group);
  h[PL::kUnique.offset] = m.unique ? 1 : 0;
  std::memcpy(h + PL::kExpression, m.expr.text().data(), m.expr.text().size());
  m.cache.clear();
  // The header goes last, so a reader never follows a root into pages not
  // yet written.
  LIBRATEX_RETURN_IF_ERROR(m.file->Truncate(PL::kPageSize));
  LIBRATEX_RETURN_IF_ERROR(
      m.file->WriteAt(PL::kPageSize, std::string_view(file).substr(PL::kPageSize)));
  LIBRATEX_RETURN_IF_ERROR(m.file->WriteAt(0, std::string_view(file).substr(0, PL::kPageSize)));
  m.root = level[0].page;
  m.page_count = pages;
  m.generation = gen;
  return Status::OK();
}

void Index::AppendKey(const char* record, std::string* buf) const {
  if (impl_->numeric) {
    buf->append(EncodeDouble(impl_->expr.EvalNumber(record)));
  } else {
    impl_->expr.AppendText(record, buf);
  }
}

Status Index::First(IndexEntry* out, bool* valid) {
  return SeekGE(std::string_view(), 0, out, valid);
}

Status Index::Last(IndexEntry* out, bool* valid) {
  Impl& m = *impl_;
  LIBRATEX_RETURN_IF_ERROR(m.Refresh());
  const Page* r;
  LIBRATEX_RETURN_IF_ERROR(m.Load(m.root, &r));
  std::vector<Impl::Step> path{{m.root, r->leaf ? (r->n ? r->n - 1 : 0) : r->n}};
  LIBRATEX_RETURN_IF_ERROR(m.DescendEdge(&path, true));
  const Page* leaf;
  LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &leaf));
  if (leaf->n == 0) {
    *valid = false;
    return Status::OK();
  }
  return m.Settle(&path, out, valid);
}

Status Index::SeekGE(std::string_view prefix, uint32_t recno, IndexEntry* out, bool* valid) {
  Impl& m = *impl_;
  LIBRATEX_RETURN_IF_ERROR(m.Refresh());
  std::vector<Impl::Step> path;
  LIBRATEX_RETURN_IF_ERROR(m.Find(prefix, recno, &path));
  return m.Settle(&path, out, valid);
}

Status Index::Next(const IndexEntry& from, IndexEntry* out, bool* valid) {
  if (from.recno == UINT32_MAX) {
    *valid = false;
    return Status::OK();
  }
  LIBRATEX_RETURN_IF_ERROR(SeekGE(from.key, from.recno + 1, out, valid));
  // A damaged tree could lead back: never let a walk turn round.
  if (*valid && (out->key < from.key || (out->key == from.key && out->recno <= from.recno)))
    return impl_->Err("claves fuera de orden");
  return Status::OK();
}

Status Index::Prev(const IndexEntry& from, IndexEntry* out, bool* valid) {
  Impl& m = *impl_;
  LIBRATEX_RETURN_IF_ERROR(m.Refresh());
  std::vector<Impl::Step> path;
  LIBRATEX_RETURN_IF_ERROR(m.Find(from.key, from.recno, &path));
  // Up to the first level where there is something to the left.
  while (!path.empty() && path.back().idx == 0) path.pop_back();
  if (path.empty()) {
    *valid = false;
    return Status::OK();
  }
  const Page* p;
  LIBRATEX_RETURN_IF_ERROR(m.Load(path.back().page, &p));
  --path.back().idx;
  if (!p->leaf) {
    LIBRATEX_RETURN_IF_ERROR(m.DescendEdge(&path, true));
  }
  LIBRATEX_RETURN_IF_ERROR(m.Settle(&path, out, valid));
  if (*valid && (out->key > from.key || (out->key == from.key && out->recno >= from.recno)))
    return m.Err("claves fuera de orden");
  return Status::OK();
}

Status Index::Scan(std::vector<IndexEntry>* all) {
  Impl& m = *impl_;
  LIBRATEX_RETURN_IF_ERROR(m.Refresh());
  {
    // What the header promises must hold for the pages: a page counted but
    // not in the file is read as a cut file by the next station that
    // allocates or follows it; a keys-per-page value other than the entry
    // size gives makes another writer split pages at a different size.
    char h[24];
    size_t got = 0;
    LIBRATEX_RETURN_IF_ERROR(m.file->ReadAt(0, sizeof h, h, &got));
    uint64_t size = 0;
    LIBRATEX_RETURN_IF_ERROR(m.file->Size(&size));
    if (static_cast<uint64_t>(m.page_count) * L::kPageSize > size)
      return m.Err("la cabecera cuenta " + std::to_string(m.page_count) +
                   " páginas y el fichero tiene " + std::to_string(size / L::kPageSize));
    const uint32_t per = Get(h, L::kKeysPerPage);
    const uint32_t fits = static_cast<uint32_t>((L::kPageSize - L::kEntries - 4) / m.group);
    if (per != fits)
      return m.Err("claves por página " + std::to_string(per) +
                   " en la cabecera; con entradas de " + std::to_string(m.group) + " bytes son " +
                   std::to_string(fits));
  }
  std::unordered_set<uint32_t> seen;
  int leaf_depth = -1;
  IndexEntry last;
  bool have_last = false;
  // Iterative walk: each page with the bounds its parents put on its keys.
  // A branch key is the highest key of its child, so every key below it is
  // at most that key and every key of the next child at least that key;
  // readers choose children by these bounds, so a key outside them is
  // never found (or found out of order).
  struct Frame {
    uint32_t page;
    int depth;
    std::string hi_key;
    bool bounded;
    std::string lo_key;
    bool has_lo;
  };
  std::vector<Frame> stack{{m.root, 0, "", false, "", false}};
  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    if (!seen.insert(f.page).second) return m.Err("página alcanzada dos veces", f.page);
    const Page* pp;
    LIBRATEX_RETURN_IF_ERROR(m.Load(f.page, &pp));
    Page p = *pp;
    if (p.n == 0 && f.page != m.root) return m.Err("página vacía", f.page);
    if (p.leaf) {
      if (leaf_depth < 0) leaf_depth = f.depth;
      if (leaf_depth != f.depth) return m.Err("hojas a distinta profundidad", f.page);
      for (uint32_t i = 0; i < p.n; ++i) {
        IndexEntry e{p.keys.substr(static_cast<size_t>(i) * m.keylen, m.keylen), p.rec[i]};
        if (e.recno == 0) return m.Err("entrada de hoja sin número de registro", f.page);
        if (have_last && (e.key < last.key || (e.key == last.key && e.recno <= last.recno)))
          return m.Err("claves fuera de orden", f.page);
        if (f.bounded && e.key > f.hi_key) return m.Err("clave mayor que la de su rama", f.page);
        if (f.has_lo && e.key < f.lo_key)
          return m.Err("clave de rama mayor que las claves que siguen", f.page);
        last = e;
        have_last = true;
        all->push_back(std::move(e));
      }
      continue;
    }
    for (uint32_t i = 0; i < p.n; ++i)
      if (p.rec[i] != 0)
        return m.Err("entrada de rama con número de registro " + std::to_string(p.rec[i]), f.page);
    for (int i = static_cast<int>(p.n); i >= 0; --i) {
      Frame c{p.child[i], f.depth + 1, f.hi_key, f.bounded, f.lo_key, f.has_lo};
      if (i < static_cast<int>(p.n)) {
        c.hi_key = p.keys.substr(static_cast<size_t>(i) * m.keylen, m.keylen);
        c.bounded = true;
      }
      if (i > 0) {
        c.lo_key = p.keys.substr(static_cast<size_t>(i - 1) * m.keylen, m.keylen);
        c.has_lo = true;
      }
      stack.push_back(std::move(c));
    }
  }
  return Status::OK();
}

Status Index::Sync() { return impl_->file->Sync(); }

}  // namespace libratex::store
