/*
 * Prepares an office directory before the office is opened. PendingWork looks at which of
 * LISTA17's companion files exist and picks one job: upgrading LISTA17.DBF into the structure
 * copied from LISTA17.RES, finishing an interrupted upgrade, a first installation from reserve
 * copies, setting an older structure aside, or deleting leftover reserves. File moves go through
 * RenamePlan, so a failed step puts back every rename already made. PrepareAndOpen does this work
 * only while it holds RENTEXTO.DBF exclusively and builds missing indexes in that same window. It
 * then opens the Office shared. A station that cannot get that lock only deletes reserves or stops
 * with Locked.
 */
#include "store/prepare.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/layouts.h"
#include "store/office.h"
#include "store/table.h"

namespace libratex::store {
namespace {

// File names of the preparation.
constexpr const char* kListaDbf = "LISTA17.DBF";
constexpr const char* kListaRes = "LISTA17.RES";
constexpr const char* kListaPai = "LISTA17.PAI";
constexpr const char* kListaPdf = "LISTA17.PDF";
constexpr const char* kListaNdx = "LISTA17.NDX";
// The new table under construction. If it exists together with .PAI while .DBF does not,
// PendingWork reports an upgrade to resume.
constexpr const char* kListaNew = "LISTA17.NUE";  // upgrade in progress
constexpr const char* kRentaDbf = "RENTA17.DBF";
constexpr const char* kRentaRes = "RENTA17.RES";
constexpr const char* kRentaPdf = "RENTA17.PDF";
constexpr const char* kTextoDbf = "RENTEXTO.DBF";
// Earlier LISTA17 tables, newest first. Upgrade shifts them along and drops the third.
constexpr const char* kBackups[] = {"LISTA17.DB1", "LISTA17.DB2", "LISTA17.DB3"};

std::string Join(const std::string& dir, std::string_view file) {
  if (dir.empty()) return std::string(file);
  return dir + "/" + std::string(file);
}

// A set of renames that either all happen or are all undone.  Files to be
// deleted are first renamed aside and only deleted once everything else
// succeeded, so an undo can bring them back too.
class RenamePlan {
 public:
  RenamePlan(Env* env, std::string dir) : env_(env), dir_(std::move(dir)) {}
  // An early return from a step sequence leaves a plan uncommitted, and this puts the files back
  // as they were.
  ~RenamePlan() {
    if (!committed_) Undo();
  }

  bool Exists(std::string_view file) const { return env_->FileExists(Join(dir_, file)); }

  Status Rename(std::string_view from, std::string_view to) {
    Status st = env_->RenameFile(Join(dir_, from), Join(dir_, to));
    if (!st.ok()) return st.WithFile(from);
    done_.emplace_back(std::string(from), std::string(to));
    return Status::OK();
  }

  // Deletes `file` at Commit(), if it exists.
  Status Discard(std::string_view file) {
    if (!Exists(file)) return Status::OK();
    // For example, LISTA17.RES becomes LISTA17.RES~. Going through Rename records the move, so
    // Undo brings the file back under its own name.
    const std::string aside = std::string(file) + "~";
    LIBRATEX_RETURN_IF_ERROR(Rename(file, aside));
    discarded_.push_back(aside);
    return Status::OK();
  }

  // Keeps every rename and deletes the discarded files.  A file that cannot
  // be deleted stays under its "~" name, which nothing reads.
  void Commit() {
    committed_ = true;
    // Delete errors are ignored. Every rename is already kept, so a failure here only leaves a "~"
    // file behind.
    for (const auto& f : discarded_) env_->DeleteFile(Join(dir_, f));
  }

  void Undo() {
    // Reverse order unwinds chained renames one at a time, e.g. DBF→DB1 is undone before DB1→DB2.
    // Failures to rename back are not reported.
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      env_->RenameFile(Join(dir_, it->second), Join(dir_, it->first));
    }
    done_.clear();
    discarded_.clear();
    // Marking the plan committed stops the destructor from undoing a second time after an explicit
    // Undo.
    committed_ = true;
  }

 private:
  Env* env_;
  std::string dir_;
  std::vector<std::pair<std::string, std::string>> done_;
  std::vector<std::string> discarded_;
  bool committed_ = false;
};

// Deletes the index files of both data tables, which no longer describe
// the tables once these were replaced; they are rebuilt at opening.
void DropDataIndexes(Env* env, const std::string& dir) {
  // Only the families and declarations tables are touched. RENTEXTO and RENTABLA keep their index
  // files.
  for (const auto* layout : {&Lista17Layout(), &Renta17Layout()}) {
    for (const auto& ix : layout->indexes) {
      const std::string path = Join(dir, ix.file);
      if (env->FileExists(path)) env->DeleteFile(path);
    }
  }
}

Status CountLiveRecords(Table& table, uint32_t* count) {
  *count = 0;
  // Order 0 walks the table without an index. The count therefore does not depend on LISTA17.NDX,
  // which the upgrade discards.
  LIBRATEX_RETURN_IF_ERROR(table.SetOrder(0));
  LIBRATEX_RETURN_IF_ERROR(table.GoTop());
  while (!table.Eof()) {
    ++*count;
    LIBRATEX_RETURN_IF_ERROR(table.Skip(1));
  }
  return Status::OK();
}

Status UpgradeFailed(Status cause, Messages* messages) {
  messages->Add("No se ha podido actualizar " + std::string(kListaDbf) + ": sigue como estaba. " +
                cause.Mensaje());
  if (cause.file().empty()) cause.WithFile(kListaDbf);
  return cause;
}

// Appends the office's families into a copy of the new empty structure.
// Nothing of the office's is touched here.
Status FillNewStructure(Env* env, const std::string& dir, uint32_t* moved) {
  std::string bytes;
  {
    // The new structure is taken from LISTA17.RES, and only a copy in .NUE is filled. So .RES,
    // .DBF and .PAI stay as they were until every record has been copied.
    Status st = env->ReadFileToString(Join(dir, kListaRes), &bytes);
    if (!st.ok()) return st.WithFile(kListaRes);
  }
  {
    Status st = env->WriteStringToFile(Join(dir, kListaNew), bytes, true);
    if (!st.ok()) return st.WithFile(kListaNew);
  }
  TableOptions exclusive;
  exclusive.exclusive = true;
  std::unique_ptr<Table> old_table;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, Join(dir, kListaDbf), exclusive, &old_table));
  std::unique_ptr<Table> new_table;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, Join(dir, kListaNew), exclusive, &new_table));

  uint32_t live = 0;
  LIBRATEX_RETURN_IF_ERROR(CountLiveRecords(*old_table, &live));
  uint32_t before = 0;
  LIBRATEX_RETURN_IF_ERROR(new_table->RecordCount(&before));
  // The check after this compares the records the new table gained with the live ones counted in
  // the old table. For example, 250 live records with 0 before must give 250 after; any other
  // difference is reported as Corruption.
  LIBRATEX_RETURN_IF_ERROR(new_table->AppendFrom(*old_table));
  uint32_t after = 0;
  LIBRATEX_RETURN_IF_ERROR(new_table->RecordCount(&after));
  if (after - before != live) {
    return Status::Corruption("se copiaron " + std::to_string(after - before) + " de " +
                              std::to_string(live) + " registros")
        .WithFile(kListaNew);
  }
  // The new table is synced and closed before any rename. ResumeUpgrade then puts .NUE in place
  // without copying again, which relies on it being complete.
  LIBRATEX_RETURN_IF_ERROR(new_table->Sync());
  LIBRATEX_RETURN_IF_ERROR(new_table->Close());
  LIBRATEX_RETURN_IF_ERROR(old_table->Close());
  *moved = live;
  return Status::OK();
}

Status Upgrade(Env* env, const std::string& dir, Messages* messages) {
  const std::string work = Join(dir, kListaNew);
  // Any leftover copy is removed first, because FillNewStructure starts by writing .NUE from .RES.
  if (env->FileExists(work)) env->DeleteFile(work);  // left by an interrupted run
  uint32_t moved = 0;
  Status st = FillNewStructure(env, dir, &moved);
  if (!st.ok()) {
    if (env->FileExists(work)) env->DeleteFile(work);
    return UpgradeFailed(st, messages);
  }

  RenamePlan plan(env, dir);
  auto commit_steps = [&]() -> Status {
    // With DB1 and DB2 present, DB3 is discarded, DB2 becomes DB3 and DB1 becomes DB2. With only
    // DB1 present, it becomes DB2. In both cases the current table then becomes DB1.
    if (plan.Exists(kBackups[0])) {
      if (plan.Exists(kBackups[1])) {
        LIBRATEX_RETURN_IF_ERROR(plan.Discard(kBackups[2]));
        LIBRATEX_RETURN_IF_ERROR(plan.Rename(kBackups[1], kBackups[2]));
      }
      LIBRATEX_RETURN_IF_ERROR(plan.Rename(kBackups[0], kBackups[1]));
    }
    LIBRATEX_RETURN_IF_ERROR(plan.Rename(kListaDbf, kBackups[0]));
    LIBRATEX_RETURN_IF_ERROR(plan.Rename(kListaNew, kListaDbf));
    // Discarding .RES and .PAI removes the markers that chose the upgrade. With .DBF in place and
    // neither marker left, PendingWork then finds nothing to do.
    LIBRATEX_RETURN_IF_ERROR(plan.Discard(kListaRes));
    LIBRATEX_RETURN_IF_ERROR(plan.Discard(kListaNdx));
    return plan.Discard(kListaPai);
  };
  st = commit_steps();
  if (!st.ok()) {
    // The undo runs explicitly before the cleanup: it gives .NUE its own name back, and only then
    // can the work file be deleted.
    plan.Undo();
    if (env->FileExists(work)) env->DeleteFile(work);
    return UpgradeFailed(st, messages);
  }
  plan.Commit();
  messages->Add(std::string(kListaDbf) + " actualizado a la nueva estructura: " +
                std::to_string(moved) + " registros; la anterior queda en " + kBackups[0] + ".");
  return Status::OK();
}

Status ResumeUpgrade(Env* env, const std::string& dir, Messages* messages) {
  RenamePlan plan(env, dir);
  auto steps = [&]() -> Status {
    // There is no backup rotation here. The old table was already moved aside before the run
    // stopped, which is why .DBF is missing.
    LIBRATEX_RETURN_IF_ERROR(plan.Rename(kListaNew, kListaDbf));
    LIBRATEX_RETURN_IF_ERROR(plan.Discard(kListaRes));
    LIBRATEX_RETURN_IF_ERROR(plan.Discard(kListaNdx));
    return plan.Discard(kListaPai);
  };
  Status st = steps();
  if (!st.ok()) {
    plan.Undo();
    return UpgradeFailed(st, messages);
  }
  plan.Commit();
  messages->Add(std::string(kListaDbf) +
                " actualizado (se termin\xA2 una actualizaci\xA2n interrumpida).");
  return Status::OK();
}

Status FirstInstallation(Env* env, const std::string& dir, Messages* messages) {
  RenamePlan plan(env, dir);
  // The reserve copy is the only source for a new families table.
  if (!plan.Exists(kListaRes)) {
    return Status::NotFound("no existe la tabla de familias ni su copia de reserva")
        .WithFile(kListaDbf);
  }
  LIBRATEX_RETURN_IF_ERROR(plan.Rename(kListaRes, kListaDbf));
  // A declaration table already there holds an office's data: the reserve
  // copy must not replace it.
  const bool keep_renta = plan.Exists(kRentaDbf);
  // RENTA17.RES is used only when there is no RENTA17.DBF.
  if (!keep_renta && plan.Exists(kRentaRes)) {
    LIBRATEX_RETURN_IF_ERROR(plan.Rename(kRentaRes, kRentaDbf));
  }
  // Committing before dropping the indexes means the stale index files are removed only once the
  // new tables are surely in place. Office::Open rebuilds them.
  plan.Commit();
  DropDataIndexes(env, dir);
  messages->Add("Primera instalaci\xA2n: tablas de familias y declaraciones preparadas.");
  if (keep_renta) {
    messages->Add(std::string(kRentaDbf) +
                  " ya exist\xA1"
                  "a y se conserva.");
  }
  return Status::OK();
}

Status SetOlderStructureAside(Env* env, const std::string& dir, Messages* messages) {
  RenamePlan plan(env, dir);
  if (plan.Exists(kRentaDbf) && !plan.Exists(kRentaRes)) {
    // Setting aside only the families would leave their declarations under
    // the numbers new families will take.
    messages->Add(std::string("Falta ") + kRentaRes +
                  ": no se puede apartar la estructura antigua de " + kListaDbf + ".");
    return Status::NotFound("falta la copia de reserva para apartar la estructura antigua")
        .WithFile(kRentaRes);
  }
  auto steps = [&]() -> Status {
    // Earlier .PDF copies are discarded first so that the renames into those names below do not
    // collide with existing files.
    LIBRATEX_RETURN_IF_ERROR(plan.Discard(kListaPdf));
    LIBRATEX_RETURN_IF_ERROR(plan.Discard(kRentaPdf));
    LIBRATEX_RETURN_IF_ERROR(plan.Rename(kListaDbf, kListaPdf));
    LIBRATEX_RETURN_IF_ERROR(plan.Rename(kListaRes, kListaDbf));
    // Each declarations rename depends on its file being there. The check above only guarantees
    // that .RES exists whenever .DBF does.
    if (plan.Exists(kRentaDbf)) LIBRATEX_RETURN_IF_ERROR(plan.Rename(kRentaDbf, kRentaPdf));
    if (plan.Exists(kRentaRes)) LIBRATEX_RETURN_IF_ERROR(plan.Rename(kRentaRes, kRentaDbf));
    return Status::OK();
  };
  Status st = steps();
  if (!st.ok()) {
    plan.Undo();
    // This failure, unlike an upgrade failure, adds no message; the Status from the failed step is
    // returned as it is.
    return st;
  }
  plan.Commit();
  DropDataIndexes(env, dir);
  messages->Add(std::string("Tablas de estructura antigua apartadas como ") + kListaPdf + " y " +
                kRentaPdf + ".");
  return Status::OK();
}

Status CountFields(Env* env, const std::string& dir, int* fields) {
  std::unique_ptr<Table> table;
  TableOptions options;
  // The table is opened read-only, only to read the field count.
  options.read_only = true;
  Status st = Table::Open(env, Join(dir, kListaDbf), options, &table);
  if (!st.ok()) return st.WithFile(kListaDbf);
  *fields = table->FieldCount();
  return table->Close();
}

enum class Pending { kNone, kUpgrade, kResumeUpgrade, kFirstInstallation, kCheckStructure };

Pending PendingWork(Env* env, const std::string& dir) {
  auto has = [&](const char* f) { return env->FileExists(Join(dir, f)); };
  // The order of the checks matters. .PAI, .RES and .DBF all present means an upgrade. A missing
  // .DBF with .NUE and .PAI present means resuming one; a missing .DBF otherwise means a first
  // installation. A .DBF with only .RES beside it means checking its structure.
  if (has(kListaPai) && has(kListaRes) && has(kListaDbf)) return Pending::kUpgrade;
  // An upgrade stopped between moving the old table aside and putting the
  // new one (already complete and synced) in its place.
  if (!has(kListaDbf) && has(kListaNew) && has(kListaPai)) return Pending::kResumeUpgrade;
  if (!has(kListaDbf)) return Pending::kFirstInstallation;
  if (has(kListaRes)) return Pending::kCheckStructure;
  return Pending::kNone;
}

// Reserve copies next to a table of the current structure are leftovers of
// a delivery: deleting them touches nothing another station uses.
Status RemoveReserves(Env* env, const std::string& dir, Messages* messages) {
  for (const char* f : {kListaRes, kRentaRes}) {
    const std::string path = Join(dir, f);
    if (env->FileExists(path)) {
      Status st = env->DeleteFile(path);
      if (!st.ok()) return st.WithFile(f);
    }
  }
  messages->Add("Copias de reserva sobrantes eliminadas.");
  return Status::OK();
}

}  // namespace

// On any failure *what stays kNothing, even when some step already ran. For kCheckStructure, a
// field count below kLista17MinimumFields sets the old structure aside; otherwise the reserves are
// deleted.
Status PrepareFiles(Env* env, const std::string& dir, Messages* messages, Preparation* what) {
  Preparation done = Preparation::kNothing;
  Status st;
  switch (PendingWork(env, dir)) {
    case Pending::kNone:
      break;
    case Pending::kUpgrade:
      st = Upgrade(env, dir, messages);
      done = Preparation::kUpgraded;
      break;
    case Pending::kResumeUpgrade:
      st = ResumeUpgrade(env, dir, messages);
      done = Preparation::kUpgraded;
      break;
    case Pending::kFirstInstallation:
      st = FirstInstallation(env, dir, messages);
      done = Preparation::kFirstInstallation;
      break;
    case Pending::kCheckStructure: {
      int fields = 0;
      st = CountFields(env, dir, &fields);
      if (!st.ok()) break;
      if (fields < kLista17MinimumFields) {
        st = SetOlderStructureAside(env, dir, messages);
        done = Preparation::kOlderSetAside;
      } else {
        st = RemoveReserves(env, dir, messages);
        done = Preparation::kReservesRemoved;
      }
      break;
    }
  }
  if (what != nullptr) *what = st.ok() ? done : Preparation::kNothing;
  return st;
}

Status PrepareAndOpen(Env* env, const std::string& dir, Office& office, Messages& messages,
                      Preparation* what) {
  if (what != nullptr) *what = Preparation::kNothing;
  // Holding RENTEXTO exclusively keeps every other station out (they open
  // it shared first) and tells us whether one is working now.
  std::unique_ptr<Table> office_lock;
  TableOptions exclusive;
  exclusive.exclusive = true;
  Status lock = Table::Open(env, Join(dir, kTextoDbf), exclusive, &office_lock);
  // IsLocked means another station has RENTEXTO open, and that station's presence decides the
  // branch taken below. Any other error ends the call with the file named.
  if (!lock.ok() && !lock.IsLocked()) return lock.WithFile(kTextoDbf);

  if (lock.ok()) {
    Status st = PrepareFiles(env, dir, &messages, what);
    if (!st.ok()) return st;
    // Indexes missing after the preparation are built here, alone, rather
    // than by two stations starting at once.
    for (int slot = kSlotTexto; slot <= kSlotLista17; ++slot) {
      const TableLayout* layout = LayoutOfSlot(slot);
      // LayoutOfSlot returns a layout for every slot from 2 to 5, so layout is not null here.
      // RENTABLA has no index and is skipped.
      if (layout->indexes.empty()) continue;
      bool missing = false;
      for (const auto& ix : layout->indexes) missing |= !env->FileExists(Join(dir, ix.file));
      if (!missing) continue;
      // RENTEXTO is built on the handle already held exclusively. Its indexes are closed again so
      // that office_lock goes back to being only a lock.
      if (slot == kSlotTexto) {
        LIBRATEX_RETURN_IF_ERROR(OpenOrCreateIndexes(env, dir, *office_lock, *layout));
        LIBRATEX_RETURN_IF_ERROR(office_lock->CloseIndexes());
        continue;
      }
      const std::string file = layout->name + ".DBF";
      std::unique_ptr<Table> table;
      Status open = Table::Open(env, Join(dir, file), exclusive, &table);
      if (!open.ok()) return open.WithFile(file);
      LIBRATEX_RETURN_IF_ERROR(OpenOrCreateIndexes(env, dir, *table, *layout));
      LIBRATEX_RETURN_IF_ERROR(table->Close());
    }
    // The lock is given up just before office.Open, which opens RENTEXTO shared like any other
    // station.
    LIBRATEX_RETURN_IF_ERROR(office_lock->Close());
    office_lock.reset();
  } else {
    // With another station inside, the only work done is deleting reserves next to a table of the
    // current structure. That touches nothing the other station uses.
    switch (PendingWork(env, dir)) {
      case Pending::kNone:
        break;
      case Pending::kCheckStructure: {
        int fields = 0;
        LIBRATEX_RETURN_IF_ERROR(CountFields(env, dir, &fields));
        if (fields >= kLista17MinimumFields) {
          LIBRATEX_RETURN_IF_ERROR(RemoveReserves(env, dir, &messages));
          if (what != nullptr) *what = Preparation::kReservesRemoved;
          break;
        }
        // An older structure needs exclusive work, so it falls through to the message and the
        // Locked result.
        [[fallthrough]];
      }
      case Pending::kUpgrade:
      case Pending::kResumeUpgrade:
      case Pending::kFirstInstallation:
        messages.Add(
            "Hay otro puesto trabajando con LIBRATEX-17. Para preparar los ficheros "
            "de esta versi\xA2n salga en todos los puestos y vuelva a entrar.");
        return Status::Locked("preparación de ficheros pendiente con otro puesto dentro")
            .WithFile(kListaDbf);
    }
  }
  // This point is reached after exclusive preparation, or when nothing pending conflicts with the
  // other station.
  return office.Open(env, dir);
}

// Uses the real file system and does not report which preparation ran.
Status PrepareAndOpen(const std::string& dir, Office& office, Messages& messages) {
  return PrepareAndOpen(Env::Default(), dir, office, messages, nullptr);
}

}  // namespace libratex::store
