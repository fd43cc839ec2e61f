/*
 * Gathers every field handle of each table into a FieldRef list for the layout test. Columns
 * declared once are listed by name. Repeating groups are expanded by looping over each member
 * number, so every numbered handle is produced exactly once.
 */
#include "store/fields.h"

namespace libratex::store {

// Each handle of fields.h once: a column added to a layout without its handle
// here, or a handle that disagrees with its column, fails the layout test.

std::vector<FieldRef> lista::AllFields() {
  using namespace lista;
  // These are the 98 single columns. Their positions cover 1–32, 109–124, 201–242 and 249–256.
  std::vector<FieldRef> all = {
      RENTANUM.ref(),   DECLANUM.ref(),  CARACTER.ref(),  ELEDECLAR.ref(), PATIMPRES.ref(),
      RENIMPRES.ref(),  DELEG.ref(),     ADMIN.ref(),     CODIGADM.ref(),  COMUNIDAD.ref(),
      DIAS.ref(),       PERIODO.ref(),   REGIMMAT.ref(),  CODIGVIA.ref(),  NOMBRVIA.ref(),
      NUMERVIA.ref(),   ESCALVIA.ref(),  PISOVIA.ref(),   PUERTVIA.ref(),  TELEFONO.ref(),
      CODIGPOS.ref(),   MUNIC.ref(),     PROVI.ref(),     DECLACLA.ref(),  DECLADNI.ref(),
      DECLANOM.ref(),   DECLAPAI.ref(),  DECLAANO.ref(),  DECLADIS.ref(),  DECLACEU.ref(),
      DECLAEXT.ref(),   DECLAASI.ref(),  DECLASEX.ref(),  DECLANAC.ref(),  DECLAAUX.ref(),
      DECLACAM.ref(),   DECLAPRIM.ref(), DECLARECT.ref(), DECLACERT.ref(), DECLABORR.ref(),
      CONYUSEX.ref(),   CONYUNAC.ref(),  CONYUAUX.ref(),  CONYUCAM.ref(),  CONYUPRIM.ref(),
      CONYURECT.ref(),  CONYUCERT.ref(), CONYUBORR.ref(), CONYUCLA.ref(),  CONYUDNI.ref(),
      CONYUNOM.ref(),   CONYUANO.ref(),  CONYUDIS.ref(),  CONYUCEU.ref(),  REPRESDNI.ref(),
      REPRESNOM.ref(),  CUSTODNIF.ref(), CUSTODNOM.ref(), TIPDECLAR.ref(), SUSPENDE.ref(),
      FRACCIONAR.ref(), OBLDEC.ref(),    PATOBLIG.ref(),  REVISADO.ref(),  CUOTA.ref(),
      BASEREN.ref(),    BASEGEN.ref(),   GANAGEN.ref(),   REDULIM.ref(),   REDULIQ.ref(),
      GANAESP.ref(),    BASEESP.ref(),   ANUHIJOS.ref(),  RETENCION.ref(), PENSIEXE.ref(),
      TIPOMED.ref(),    CUOTAREN.ref(),  CUOTAEFE.ref(),  CUOTALIQ.ref(),  CUOTAEXT.ref(),
      BASEEXT.ref(),    BASEPAT.ref(),   BASENO.ref(),    BASECEU.ref(),   CUOTAPAT.ref(),
      NUMERICO.ref(),   PATGENER.ref(),  PATDIVIR.ref(),  DECLAPAIC.ref(), CONYUPAIC.ref(),
      PATCUOTR.ref(),   BIENCAT.ref(),   BIENVAL.ref(),   IMPOPAT.ref(),   BIENEXTR.ref(),
      BASAHORRO.ref(),  CUOAHORRO.ref(), PAIS.ref()};
  // There are six children with 19 columns each, 114 handles in all, filling positions 33–80,
  // 125–184 and 243–248.
  for (int n = 1; n <= 6; ++n) {
    for (const FieldRef& f :
         {HIJOCLA(n).ref(), HIJODNI(n).ref(), HIJONOM(n).ref(), HIJOPAR(n).ref(), HIJOFAM(n).ref(),
          HIJODIS(n).ref(), HIJOCON(n).ref(), HIJOCEU(n).ref(), HIJOSEX(n).ref(), HIJONAC(n).ref(),
          HIJOAUX(n).ref(), HIJOCAM(n).ref(), HIJOPRIM(n).ref(), HIJORECT(n).ref(),
          HIJOCERT(n).ref(), HIJOBORR(n).ref(), HIJOADO(n).ref(), HIJOFAL(n).ref(),
          HIJOPAIC(n).ref()})
      all.push_back(f);
  }
  // There are four relatives with 12 columns each, 48 handles in all. RESERVA belongs to this loop
  // and fills positions 257–260. Together with the lists above, positions 1 to 260 each appear
  // once.
  for (int n = 1; n <= 4; ++n) {
    for (const FieldRef& f :
         {OTRODNI(n).ref(), OTRONOM(n).ref(), OTROPAR(n).ref(), OTROFAM(n).ref(), OTRODIS(n).ref(),
          OTROCON(n).ref(), OTRORED(n).ref(), OTRONAC(n).ref(), OTROADO(n).ref(), OTROFAL(n).ref(),
          OTRONIVE(n).ref(), RESERVA(n).ref()})
      all.push_back(f);
  }
  return all;
}

std::vector<FieldRef> renta::AllFields() {
  // VALOR() is the single amount at position 7, distinct from the numbered VALOR(k) columns. The
  // two RESERVA columns take positions 9 and 10.
  std::vector<FieldRef> all = {RENTANUM.ref(),   DECLANUM.ref(),  APARTADO.ref(), ELEMENTO.ref(),
                               CLAVE.ref(),      TEXTO.ref(),     VALOR().ref(),  VALORANT.ref(),
                               RESERVA(1).ref(), RESERVA(2).ref()};
  // The 70 numbered amounts fill positions 11–80, so the 80 handles cover positions 1 to 80 once
  // each.
  for (int k = 1; k <= 70; ++k) all.push_back(VALOR(k).ref());
  return all;
}

std::vector<FieldRef> rentexto::AllFields() { return {CLAVE.ref(), TEXTO.ref()}; }

std::vector<FieldRef> rentabla::AllFields() {
  // Positions 1–3 come first, then TEXTO(1..7) at 4–10 and NUMERO(1..7) at 11–17, 17 handles in
  // all.
  std::vector<FieldRef> all = {CLAVE.ref(), IAE.ref(), EXCESO.ref()};
  for (int k = 1; k <= 7; ++k) all.push_back(TEXTO(k).ref());
  for (int k = 1; k <= 7; ++k) all.push_back(NUMERO(k).ref());
  return all;
}

}  // namespace libratex::store
