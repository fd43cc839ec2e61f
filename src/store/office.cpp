#include "store/office.h"

#include <cctype>
#include <string>

#include "store/delivered.h"
#include "store/ndx.h"
#include "store/structure.h"

namespace libratex::store {
namespace {

std::string Join(const std::string& dir, std::string_view file) {
  if (dir.empty()) return std::string(file);
  return dir + "/" + std::string(file);
}

// Key expressions compare without blanks and letter case: "STR(RENTANUM,3)"
// and "str(RENTANUM, 3)" are the same key.
std::string Canonical(std::string_view expr) {
  std::string out;
  for (char c : expr) {
    if (c == ' ') continue;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

const TableLayout* LayoutOfSlot(int slot) {
  switch (slot) {
    case kSlotTexto:
      return &RentextoLayout();
    case kSlotRenta17:
      return &Renta17Layout();
    case kSlotRentabla:
      return &RentablaLayout();
    case kSlotLista17:
      return &Lista17Layout();
    default:
      return nullptr;
  }
}

Status OpenOrCreateIndexes(Env* env, const std::string& dir, Table& table,
                           const TableLayout& layout) {
  LIBRATEX_RETURN_IF_ERROR(table.CloseIndexes());
  // Build what is missing first, then open all in their fixed order so that
  // the first one is the active order whatever had to be rebuilt.
  for (const auto& ix : layout.indexes) {
    const std::string path = Join(dir, ix.file);
    bool rebuild = !env->FileExists(path);
    if (!rebuild) {
      Status st = table.OpenIndex(path);
      if (st.IsCorruption() || st.code() == StatusCode::kInvalidArgument ||
          st.code() == StatusCode::kNotSupported) {
        // A damaged index (its pages, or a key expression that no longer
        // compiles) is rebuilt from its table, which holds all the data,
        // and from the expression the program knows, never the stored one.
        rebuild = true;
      } else if (!st.ok()) {
        return st.WithFile(ix.file);
      } else {
        Index* opened = table.GetIndex(table.IndexCount());
        rebuild = opened == nullptr || Canonical(opened->Expr().text()) != Canonical(ix.expression);
      }
      LIBRATEX_RETURN_IF_ERROR(table.CloseIndexes());
    }
    if (rebuild) {
      Status st = table.CreateIndex(path, ix.expression);
      if (!st.ok()) return st.WithFile(ix.file);
      LIBRATEX_RETURN_IF_ERROR(table.CloseIndexes());
    }
  }
  for (const auto& ix : layout.indexes) {
    Status st = table.OpenIndex(Join(dir, ix.file));
    if (!st.ok()) return st.WithFile(ix.file);
  }
  if (!layout.indexes.empty()) LIBRATEX_RETURN_IF_ERROR(table.SetOrder(1));
  return Status::OK();
}

Office::~Office() { Close(); }

std::string Office::PathOf(std::string_view file) const { return Join(dir_, file); }

bool Office::IsOpen() const {
  for (int s = kSlotTexto; s <= kSlotLista17; ++s) {
    if (!slots_[static_cast<std::size_t>(s)]) return false;
  }
  return true;
}

Table* Office::InSlot(int slot) {
  if (slot < kSlotTexto || slot > kSlotLista17) return nullptr;
  return slots_[static_cast<std::size_t>(slot)].get();
}

Table* Office::ByAlias(std::string_view alias) {
  if (SameName(alias, "TEXTO") || SameName(alias, "RENTEXTO")) return InSlot(kSlotTexto);
  if (SameName(alias, "RENTA17")) return InSlot(kSlotRenta17);
  if (SameName(alias, "RENTABLA")) return InSlot(kSlotRentabla);
  if (SameName(alias, "LISTA17")) return InSlot(kSlotLista17);
  return nullptr;
}

// Stations that start together must neither both build a missing index nor
// read one that another station is still writing, so the check and the build
// of a table's indexes run under an exclusive lock of their own on the table
// file (a byte range beside the table's other locks; see docs/formats.md).
class IndexBuildLock {
 public:
  static constexpr uint64_t kOffset = 0x40000003ULL;

  Status Acquire(Env* env, const std::string& path) {
    LIBRATEX_RETURN_IF_ERROR(env->OpenFile(path, OpenMode::kReadWrite, &file_));
    return file_->Lock(kOffset, 1, LockMode::kExclusive);
  }
  ~IndexBuildLock() {
    if (file_) file_->Unlock(kOffset, 1);
  }

 private:
  std::unique_ptr<File> file_;
};

Status Office::OpenSlot(int slot) {
  const TableLayout* layout = LayoutOfSlot(slot);
  if (layout == nullptr) {
    return Status::InvalidArgument("area " + std::to_string(slot) + " no es permanente");
  }
  const std::string file = layout->name + ".DBF";
  std::unique_ptr<Table> table;
  TableOptions options;
  options.exclusive = exclusive_;
  Status st = Table::Open(env_, PathOf(file), options, &table);
  if (!st.ok()) return st.WithFile(file);
  LIBRATEX_RETURN_IF_ERROR(MatchLayout(table->Fields(), *layout, file));
  {
    IndexBuildLock build_lock;
    st = build_lock.Acquire(env_, PathOf(file));
    if (!st.ok()) return st.WithFile(file);
    LIBRATEX_RETURN_IF_ERROR(OpenOrCreateIndexes(env_, dir_, *table, *layout));
  }
  LIBRATEX_RETURN_IF_ERROR(table->GoTop());
  slots_[static_cast<std::size_t>(slot)] = std::move(table);
  return Status::OK();
}

Status Office::Open(Env* env, const std::string& dir) { return OpenAs(env, dir, false); }

Status Office::OpenExclusive(Env* env, const std::string& dir) { return OpenAs(env, dir, true); }

Status Office::OpenAs(Env* env, const std::string& dir, bool exclusive) {
  LIBRATEX_RETURN_IF_ERROR(Close());
  exclusive_ = exclusive;
  env_ = env;
  dir_ = dir;
  for (int slot = kSlotTexto; slot <= kSlotLista17; ++slot) {
    Status st = OpenSlot(slot);
    if (!st.ok()) {
      Close();
      return st;
    }
  }
  return Status::OK();
}

Status Office::Close() {
  exclusive_ = false;
  // A family still marked is then a stale reservation, which the next
  // station to ask for it takes over.
  family_locks_.Close();
  Status first;
  for (auto& t : slots_) {
    if (!t) continue;
    Status st = t->Close();
    if (first.ok() && !st.ok()) first = st;
    t.reset();
  }
  return first;
}

Status Office::CloseSlot(int slot) {
  Table* t = InSlot(slot);
  if (t == nullptr) return Status::OK();
  Status st = t->Close();
  slots_[static_cast<std::size_t>(slot)].reset();
  return st;
}

Status Office::ReopenSlot(int slot) {
  if (env_ == nullptr) return Status::InvalidArgument("la oficina no está abierta");
  LIBRATEX_RETURN_IF_ERROR(CloseSlot(slot));
  return OpenSlot(slot);
}

Status CreateEmptyOffice(Env* env, const std::string& dir) {
  if (!dir.empty() && !env->FileExists(dir)) LIBRATEX_RETURN_IF_ERROR(env->CreateDir(dir));
  LIBRATEX_RETURN_IF_ERROR(WriteEmptyTable(env, Join(dir, "LISTA17.DBF"), Lista17Layout()));
  LIBRATEX_RETURN_IF_ERROR(WriteEmptyTable(env, Join(dir, "RENTA17.DBF"), Renta17Layout()));
  LIBRATEX_RETURN_IF_ERROR(WriteEmptyTable(env, Join(dir, "RENTABLA.DBF"), RentablaLayout()));
  TextsSource texts;
  LIBRATEX_RETURN_IF_ERROR(ParseTextsSource("", &texts));
  return WriteRentexto(env, Join(dir, "RENTEXTO.DBF"), texts);
}

Status CreateEmptyOffice(const std::string& dir) { return CreateEmptyOffice(Env::Default(), dir); }

}  // namespace libratex::store
