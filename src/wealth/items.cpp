/*
 * Loads and stores the wealth items of one family, declarant and class in RENTA17 as editable
 * lines. LoadItems seeks the composite key under the item index and cuts each non-blank text into
 * parts and amounts. LineText writes the edited parts back over the loaded text. StoreItems adds,
 * rewrites, deletes or unlinks each record under its lock.
 */
#include "wealth/items.h"

#include "base/money.h"
#include "base/text.h"
#include "store/fields.h"
#include "store/navigation.h"

namespace libratex::wealth {
namespace {

namespace renta = store::renta;

// RENTA17's index on family, declarant and wealth key.
constexpr int kItemOrder = 3;

// Keeps the income elements' order whatever happens in between.
struct ItemOrder {
  store::Table& t;
  int before;
  // The current order is read before switching, so the destructor can put it back on every return
  // path; SetOrder results are discarded.
  explicit ItemOrder(store::Table& table) : t(table), before(table.Order()) {
    (void)t.SetOrder(kItemOrder);
  }
  ~ItemOrder() { (void)t.SetOrder(before); }
};

}  // namespace

// A line with no parts counts as blank; otherwise only the first part decides.
bool ItemLine::BlankKey() const { return parts.empty() || Blank(parts.front()); }

ItemLine BlankLine(const tax::ItemLayout& layout) {
  ItemLine line;
  // Seventy spaces give the full item text, so every part cut from it is blank.
  line.text = std::string(70, ' ');
  line.parts = tax::CutItem(layout, line.text);
  line.amounts.assign(line.parts.size(), 0.0);
  return line;
}

std::string LineText(const tax::ItemLayout& layout, const ItemLine& line) {
  std::vector<std::string> parts = line.parts;
  // Only amount parts are rewritten from their numbers, within both sizes; other parts keep their
  // edited text.
  for (std::size_t i = 0; i < parts.size() && i < layout.parts.size(); ++i)
    if (layout.parts[i].amount) parts[i] = tax::ItemAmountText(line.amounts[i]);
  return tax::JoinItem(layout, parts, line.text);
}

double LinesTotal(const std::vector<ItemLine>& lines) {
  double total = 0;
  // Each value is rounded before it is added, and then the running sum is rounded: 1.004 and 2.004
  // give 3.00, not 3.01.
  for (const ItemLine& l : lines) total = Round2(total + Round2(l.value));
  return total;
}

store::Status LoadItems(store::Table& renta, int family, int declarant, const tax::WealthClass& cls,
                        std::vector<ItemLine>* lines) {
  lines->clear();
  const tax::ItemLayout& layout = tax::LayoutOf(cls.layout);
  // The guard lives until return, so the Seek and Skip calls run on the item index.
  ItemOrder order(renta);
  const std::string key =
      store::FamilyKey(family) + std::to_string(declarant) + std::string(cls.stored);
  store::Status st = renta.Seek(key);
  // The scan stops at the first record whose key differs, or at a failing status, which is
  // returned.
  while (st.ok() && renta.Found() && !renta.Eof() && renta.CurrentKey() == key) {
    const std::string text = renta.GetString(renta::TEXTO);
    // Records with a blank text are stepped past without producing a line.
    if (!Blank(text)) {
      ItemLine line;
      line.recno = static_cast<long>(renta.RecNo());
      line.text = text;
      line.parts = tax::CutItem(layout, text);
      line.amounts.assign(line.parts.size(), 0.0);
      for (std::size_t i = 0; i < line.parts.size(); ++i)
        if (layout.parts[i].amount) line.amounts[i] = tax::ItemAmount(line.parts[i]);
      line.value = renta.GetNumber(renta::VALOR());
      line.previous = renta.GetNumber(renta::VALORANT);
      line.clave = renta.GetString(renta::CLAVE);
      line.element = static_cast<int>(renta.GetNumber(renta::ELEMENTO));
      line.section = renta.GetString(renta::APARTADO);
      lines->push_back(std::move(line));
    }
    st = renta.Skip(1);
  }
  return st;
}

store::Status StoreItems(store::Table& renta, int family, int declarant,
                         const tax::WealthClass& cls, const std::vector<ItemLine>& lines) {
  const tax::ItemLayout& layout = tax::LayoutOf(cls.layout);
  for (const ItemLine& line : lines) {
    const std::string text = LineText(layout, line);
    // A line is treated as blank when either its joined text or its key part is blank.
    const bool blank = Blank(text) || line.BlankKey();
    store::Status st;
    if (line.recno == 0) {
      if (blank) continue;
      // A failed add stops the run; lines before it are already stored.
      if (!store::ADDREC(renta, 0)) return store::Status::Locked("alta en RENTA17");
      st = renta.SetNumber(renta::RENTANUM, family);
      if (st.ok()) st = renta.SetNumber(renta::DECLANUM, declarant);
      if (st.ok()) st = renta.SetString(renta::APARTADO, "  ");
      if (st.ok()) st = renta.SetNumber(renta::ELEMENTO, 0);
      if (st.ok()) st = renta.SetString(renta::CLAVE, cls.stored);
      if (st.ok()) st = renta.SetString(renta::TEXTO, text);
      if (st.ok()) st = renta.SetNumber(renta::VALOR(), line.value);
      if (st.ok()) st = renta.Flush();
      // The record is unlocked before any error is returned, so no lock outlives the call.
      renta.UnlockRecord();
      LIBRATEX_RETURN_IF_ERROR(st);
      continue;
    }
    LIBRATEX_RETURN_IF_ERROR(renta.GoTo(static_cast<uint32_t>(line.recno)));
    if (!store::RECLOCK(renta, 0)) return store::Status::Locked("registro de patrimonio");
    if (blank) {
      // An income element keeps its record and leaves the wealth list.
      if (Blank(renta.GetString(renta::APARTADO))) {
        st = renta.Delete();
      } else {
        st = renta.SetString(renta::CLAVE, "  ");
        if (st.ok()) st = renta.Flush();
      }
    } else {
      st = renta.SetString(renta::TEXTO, text);
      if (st.ok()) st = renta.SetNumber(renta::VALOR(), line.value);
      if (st.ok()) st = renta.Flush();
    }
    renta.UnlockRecord();
    LIBRATEX_RETURN_IF_ERROR(st);
  }
  return store::Status::OK();
}

}  // namespace libratex::wealth
