// The main window opened at a place: the view, formula, mode, Julia constant, limit,
// scheme and colouring that a parameter file, a picture of spiralis-render or a location
// file holds.
#include <optional>
#include <string>

#include "bilddatei/bilddatei.h"
#include "bilddatei/ort.h"
#include "bilddatei/parameter.h"
#include "hauptfenster/spiralis.h"
#include "rechnen/fehler.h"
#include "rechnen/reset.h"
#include "rechnen/tief/zoom.h"
#include "rechnen/zahltext.h"

void TSpiralis::OeffneOrt(const std::string& pfad) {
  bilddatei::Ort ort;
  try {
    ort = bilddatei::LiesOrt(pfad, RenderBreite(), RenderHoehe());
  } catch (const bilddatei::Parameterfehler& f) {
    throw rechnen::Fehler(f.what());
  }
  const bilddatei::Parameter& p = ort.parameter;
  // Every number read first, so that a file with one bad value changes nothing.
  const auto zahl = [&](const std::string& text, const char* schluessel) {
    try {
      return rechnen::StrToFloat(text);
    } catch (const rechnen::Fehler& f) {
      throw rechnen::Fehler(pfad + ": " + schluessel + ": " + f.what());
    }
  };
  const auto ganz = [&](const std::string& text, const char* schluessel) {
    try {
      return rechnen::StrToInt(text);
    } catch (const rechnen::Fehler& f) {
      throw rechnen::Fehler(pfad + ": " + schluessel + ": " + f.what());
    }
  };
  // The bounds keep every digit for a view the walk cannot draw; their nearest numbers
  // go into the view.
  const auto grenze = [&](const std::string& text, const char* schluessel) {
    if (!rechnen::IstDezimalzahl(text))
      throw rechnen::Fehler(pfad + ": " + schluessel + ": " + rechnen::KeineGleitkommazahl(text));
    return rechnen::tief::NaechsteZahl(text);
  };
  std::optional<rechnen::Ansicht> ansicht;
  if (p.ansicht) {
    rechnen::Ansicht a;
    a.mag_min = grenze(p.ansicht->mag_min, "view.mag_min");
    a.mag_max = grenze(p.ansicht->mag_max, "view.mag_max");
    a.imag_min = grenze(p.ansicht->imag_min, "view.imag_min");
    a.imag_max = grenze(p.ansicht->imag_max, "view.imag_max");
    ansicht = a;
  }
  const long double mag_j = p.mag_j ? zahl(*p.mag_j, "julia_re") : 0;
  const long double imag_j = p.imag_j ? zahl(*p.imag_j, "julia_im") : 0;
  const int32_t limit = p.iterationen ? ganz(*p.iterationen, "iterations") : Ansicht.iterationen;
  const int32_t zufall = p.zufall ? ganz(*p.zufall, "random_base") : 0;
  // The colouring beyond the schemes; one that changes nothing (no gradient, one sample,
  // no shading) leaves the window's own colours, as in spiralis-render.
  std::optional<rechnen::Farbgebung> farbe;
  if (p.farbe) {
    try {
      farbe = bilddatei::AlsFarbgebung(*p.farbe);
    } catch (const rechnen::Fehler& f) {
      throw rechnen::Fehler(pfad + ": colouring: " + f.what());
    }
    if (!bilddatei::Reich(&*farbe)) farbe.reset();
  }

  // The formula and the mode as their menu commands set them, without their renders:
  // the standard view of the formula is what leaving Julia mode brings back.
  const auto formeln = Formelpaare();
  const auto formel = size_t(p.formel.value_or(rechnen::Formel::hoch2));
  for (const auto& [eins, zwei] : formeln) SetzeHaken(eins, zwei, false);
  SetzeHaken(formeln[formel].first, formeln[formel].second, true);
  SetzeHaken(Juliamenge1, Juliamenge2, false);
  Reset();
  if (p.julia.value_or(false)) {
    rechnen::Sichern(Ansicht);
    rechnen::tief::SichereTief(Tiefe);
    SetzeHaken(Juliamenge1, Juliamenge2, true);
    Reset();
    Ansicht.mag_j = mag_j;
    Ansicht.imag_j = imag_j;
  }
  if (p.schema) {
    const auto schemata = Schemapaare();
    for (const auto& [eins, zwei] : schemata) SetzeHaken(eins, zwei, false);
    const auto s = size_t(*p.schema);
    SetzeHaken(schemata[s].first, schemata[s].second, true);
  }
  if (ansicht) {
    Ansicht.mag_min = ansicht->mag_min;
    Ansicht.mag_max = ansicht->mag_max;
    Ansicht.imag_min = ansicht->imag_min;
    Ansicht.imag_max = ansicht->imag_max;
  }
  if (p.iterationen) Ansicht.iterationen = limit;
  if (p.zufall) Ansicht.zufall = zufall;
  Ortsfarbe = farbe;
  if (ansicht) {
    const rechnen::tief::Tiefgrenzen g{p.ansicht->mag_min, p.ansicht->mag_max, p.ansicht->imag_min,
                                       p.ansicht->imag_max};
    const int32_t W = RenderBreite(), H = RenderHoehe();
    if (rechnen::tief::GehoertInDieTiefe(rechnen::tief::Fensterurteil(Ansicht, Modus(), W, H), g, W, H))
      rechnen::tief::SetzeTief(Tiefe, Ansicht, g);
  }
}
