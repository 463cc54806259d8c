// The deep road's yardstick in numbers: the MPFR walk's time per step at a few
// precisions, and the time of its truth on each view of the deep table; the reference
// orbits' steps and Newton's method on one core and on several, and two views where the
// reference orbit costs more than the pixels.
#include <benchmark/benchmark.h>

#include <mpfr.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "rechnen/raster.h"
#include "rechnen/tief/referenz.h"
#include "rechnen/tief/tiefraster.h"
#include "wahrheit.h"

namespace {

using rechnen::Formel;

// One pixel whose orbit stays bounded (an attracting cycle of each formula), so that
// every step of the limit is taken, on full-width numbers.
struct Dauerpunkt {
  const char* name;
  Formel formel;
  const char* re;
  const char* im;
};

constexpr Dauerpunkt kDauerpunkte[] = {
    {"z2", Formel::hoch2, "-0.1234567", "0.2345678"},
    {"z3", Formel::hoch3, "0.1234567", "0.2345678"},
    {"z4", Formel::hoch4, "0.1234567", "0.2345678"},
    {"sin", Formel::sinus, "0.1234567", "0.2345678"},
    {"cos", Formel::kosinus, "-0.1234567", "0.2345678"},
};

void Schritt(benchmark::State& state, Dauerpunkt punkt) {
  const long bits = state.range(0);
  rechnen::tief::Tiefansicht a;
  a.mag_min = punkt.re;
  a.imag_min = punkt.im;
  // A 1 x 1 picture: its one pixel is the view's corner.
  a.mag_max = std::string(punkt.re) + "1";
  a.imag_max = std::string(punkt.im) + "1";
  a.iterationen = 2000;
  rechnen::Modus modus;
  modus.formel = punkt.formel;
  int64_t schritte = 0;
  for (auto _ : state) {
    const std::vector<int32_t> z = wahrheit::Zaehlungen(a, modus, 1, 1, bits);
    if (z[0] != a.iterationen) {
      state.SkipWithError("the orbit escaped: no longer a point that stays");
      return;
    }
    schritte += z[0];
  }
  state.SetItemsProcessed(schritte);
  state.counters["ns/Schritt"] = benchmark::Counter(
      double(schritte), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

void Ansicht(benchmark::State& state, const wahrheit::Tabellenansicht& t, int zusatz) {
  // The files were read and checked before: the bits of a readable view always exist.
  const long bits = wahrheit::Wahrheitsbits(t.ansicht, t.breite, t.hoehe) + zusatz;
  int64_t schritte = 0;
  for (auto _ : state) {
    const std::vector<int32_t> z =
        wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, bits);
    schritte += std::accumulate(z.begin(), z.end(), int64_t{0});
  }
  state.counters["Bits"] = double(bits);
  state.counters["Pixel"] = double(t.breite) * t.hoehe;
  state.counters["Schritte"] =
      benchmark::Counter(double(schritte), benchmark::Counter::kAvgIterations);
}

// The deep road on the same view: reference orbits and every pixel, with or without the
// bilinear approximation.
void Tief(benchmark::State& state, const wahrheit::Tabellenansicht& t, bool naeherung) {
  int64_t schritte = 0;
  for (auto _ : state) {
    const rechnen::tief::Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe,
                                           rechnen::tief::Referenzmeldung{}, naeherung);
    const std::vector<int32_t> z = raster.Zaehlungen(0, t.hoehe);
    schritte += std::accumulate(z.begin(), z.end(), int64_t{0});
  }
  state.counters["Pixel"] = double(t.breite) * t.hoehe;
  state.counters["Schritte"] =
      benchmark::Counter(double(schritte), benchmark::Counter::kAvgIterations);
}

// The pixels alone, against reference orbits made once: their counts, or their values
// (counts, smooth counts and distance estimates, the derivative carried along).
void Pixel(benchmark::State& state, const wahrheit::Tabellenansicht& t, bool werte) {
  const rechnen::tief::Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe);
  std::vector<rechnen::Pixelwert> w(size_t(t.breite) * size_t(t.hoehe));
  for (auto _ : state) {
    if (werte)
      raster.Werte({w.data(), t.breite, 0, t.hoehe});
    else
      benchmark::DoNotOptimize(raster.Zaehlungen(0, t.hoehe));
    benchmark::ClobberMemory();
  }
  state.counters["Pixel"] = double(t.breite) * t.hoehe;
}


// ---- the reference orbits on several cores ----------------------------------------------

// c (and z_0 for sine and cosine) of an attracting fixed point of multiplier 0.97 e^i, c
// moved by a full-length number: the orbit stays for every step, on numbers of the whole
// precision (a cycle that rounding catches exactly comes only after far more steps).
void Dauerbahn(Formel f, long bits, rechnen::tief::Mpfr& z_re, rechnen::tief::Mpfr& z_im,
               rechnen::tief::Mpfr& c_re, rechnen::tief::Mpfr& c_im) {
  const std::complex<double> mu = std::polar(0.97, 1.0);
  std::complex<double> z, c;
  switch (f) {
    case Formel::hoch2: c = mu / 2.0 - mu * mu / 4.0; break;
    case Formel::hoch3: z = std::sqrt(mu / 3.0); c = z - z * z * z; break;
    case Formel::hoch4: z = std::pow(mu / 4.0, 1.0 / 3); c = z - z * z * z * z; break;
    case Formel::sinus: z = std::acos(mu); c = z - std::sin(z); break;
    case Formel::kosinus: z = std::asin(-mu); c = z - std::cos(z); break;
  }
  rechnen::tief::Mpfr t(bits);
  mpfr_set_d(*c_re, c.real(), MPFR_RNDN);
  mpfr_set_d(*c_im, c.imag(), MPFR_RNDN);
  mpfr_const_pi(*t, MPFR_RNDN);
  mpfr_mul_2si(*t, *t, -60, MPFR_RNDN);
  mpfr_add(*c_re, *c_re, *t, MPFR_RNDN);
  mpfr_const_log2(*t, MPFR_RNDN);
  mpfr_mul_2si(*t, *t, -60, MPFR_RNDN);
  mpfr_add(*c_im, *c_im, *t, MPFR_RNDN);
  if (f == Formel::sinus || f == Formel::kosinus) {
    mpfr_set_d(*z_re, z.real(), MPFR_RNDN);
    mpfr_set_d(*z_im, z.imag(), MPFR_RNDN);
  } else {
    mpfr_set_zero(*z_re, 1);
    mpfr_set_zero(*z_im, 1);
  }
}

// The time of one step of a reference orbit at range(0) bits on range(1) cores.
void Bahn(benchmark::State& state, Formel f) {
  const long bits = state.range(0);
  const int kerne = int(state.range(1));
  using rechnen::tief::Mpfr;
  Mpfr z_re(bits), z_im(bits), c_re(bits), c_im(bits);
  Dauerbahn(f, bits, z_re, z_im, c_re, c_im);
  const int64_t laenge = f == Formel::sinus || f == Formel::kosinus ? 300 : 3000;
  rechnen::SetzeKerne(kerne);
  int64_t schritte = 0;
  for (auto _ : state) {
    const rechnen::tief::Bahn b =
        rechnen::tief::BerechneBahn(f, z_re, z_im, c_re, c_im, laenge, bits);
    if (b.entkommen) {
      state.SkipWithError("the orbit escaped");
      break;
    }
    schritte += int64_t(b.Laenge());
  }
  rechnen::SetzeKerne(0);
  // Seconds a step, printed with its prefix (2.5u: 2.5 microseconds).
  state.counters["Zeit/Schritt"] = benchmark::Counter(
      double(schritte), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

// Newton's method to the nucleus of period 998 near -0.7436 + 0.1318i at range(0) bits on
// range(1) cores: 998 orbit steps of z, dz and their products for each of its steps.
void Kern(benchmark::State& state) {
  const long bits = state.range(0);
  const int kerne = int(state.range(1));
  using rechnen::tief::Mpfr;
  const Mpfr start_re(bits, "-0.7436438870371587"), start_im(bits, "0.1318259042053119");
  Mpfr genau(bits), weite(bits, "0.1");
  mpfr_set_ui_2exp(*genau, 1, -(bits - 40), MPFR_RNDN);
  rechnen::SetzeKerne(kerne);
  for (auto _ : state) {
    Mpfr c_re = start_re, c_im = start_im;
    if (!rechnen::tief::Kern(Formel::hoch2, c_re, c_im, 998, bits, genau, weite, 40)) {
      state.SkipWithError("no nucleus");
      break;
    }
  }
  rechnen::SetzeKerne(0);
}

// The two views in whose time the reference orbit counts most: c = i at 1e-10000 (33000
// bits; the middle pixel is c = i itself, an orbit of exactly representable points), and
// a minibrot of period 11910 at 1e-3000 (the middle pixel's orbit of 300000 steps, then
// Newton's method to the nucleus from it).
constexpr const char* kMinibrotRe =
    "-1.755919195459605059583342686784469068991979808566528181642325532311532804891943452899781"
    "379738033509488004386982187699521647090239067106319371756096185139264699663749083221546158"
    "760431142233982950067954079928645863646306824634144467973092317250868236954283840030351178"
    "457430656695095673344998184925087310219417517845716371255828406648417136248661141234996061"
    "568726693119719471968911537883254591268785155331207440511075386545576017664676185904572155"
    "135369767973509481507771092759343307785205641065125537607654209877070196925615700673897453"
    "940121608201200777088736471916798447715752093397796455680032758848862799696098578754042278"
    "548621256567233454685275111331408002267207153082175554100758403683473777091950858252908431"
    "255973515640172937118038372635770079919600866664248911204762622575936443714330874575942362"
    "134485851536214387471941076450144720191502159484241024309080304849772170307659477185242521"
    "165566099446900041602004886156084419221952621022398882854557726996450004016234176874967014"
    "305315723028543318936152101178687223029178800107022410101968043180485681156350120337446750"
    "812658800256730211767463079614538810537369323657554203340810455898301191268326501775125303"
    "085925779435476692894643233628176201657511253379668784362017690888497521162187137502983570"
    "409312077091330284242013361385332369264497922492276421244537674668181644733752209762978612"
    "556458747738045281745138090522820111182371274766936420868379029023563576621948278003726230"
    "722521802451917700347325007210033072048467517165115833972722101784649568855031695008652121"
    "801489085258417439690090611770702323170701608114033093846832542942030689017200909880335338"
    "829767026009139041850275642336895358770085656690334770322621666942077330556098278564082797"
    "840364457130103490464994634011997133190843456514581080618951879844307737824698822254009143"
    "564840203911476646633972735581548390407612224971098454652924246950868886939446595807881274"
    "614700453534390529193766098475240381205613229449462504078913319576627685445314492857336004"
    "027572776133659379353970370916436740619895071296728148904693162686304533087277604506733281"
    "423878745803363299896634051992401907786196689858348249113321827699276644989594749971287953"
    "680600978327308620351715421984446173749510291499072079259402476483219736437497109902182666"
    "569328062775958326880449684699979467693583776292536472290398452845008694781959155552445821"
    "333817776846246967489856851983016613402445012938074872109223011623345824601054717206911856"
    "283289483948401529535617581237786377538441625617916756320952680410296433075908376891409975"
    "679771983579388493419322087239136862772847287195283933312069883954398090721632255309851752"
    "837987555477733219950801579725903133622480735662152325853140819626325087897284579949768266"
    "361246399465979703849514032532802592656151828025596568358385119306848570506221857796122117"
    "186535083136550054206442885793321632739923944475076721258954761144210975203360134566591220"
    "587704028932517847723808589557930746631153947479330713873159210734816385306628985424620445"
    "2329348381547324615439110473061534228360906";
constexpr const char* kMinibrotIm =
    "0.0185993931503478991217275364931534248115083120876238281442098331796632975657167905726564"
    "358256968957212700865319088495508890454626809426799202839352618586940566344912041396857889"
    "151500040054685547058291085188547448293515330465953551968869045986829620710457559566062989"
    "796994051919643912940665105680635282862488730189711476888582092235989301484656160109751414"
    "974985595667223670737100504218595593367963772314567456627595549297801558953438788033906862"
    "248064671785631620331411929482848419779338604842008476966878942078384533888919920441888404"
    "249796701494207825972884126249776090948791781126676731760797359549778238436714252659556430"
    "579188755608703617437326081043320857474564687989100759566097726171917657107071127657394873"
    "154251700682249296753850522959856263512023676636708622919840829849890811342445037137581080"
    "751624624550201378809139613273135124358532481013672573051531115766605702468568235626451907"
    "982358564064628742533054618067761744951652522598415058989454797520238578268283593755603098"
    "591830026923314920154552834646826707679384142616046726796315978467881765763172364144022082"
    "686297627550826701580839216301951248405593532483939487784697753584798732359262880823779968"
    "083865826226751413038575472564733980034996906043533031562210918746501569938431334091537597"
    "665104107166688467161810945170552058520680859752300638710330159636938954447597939232698219"
    "047977170890014290851389226000573384789448950002665040637123678607897982592528162590177236"
    "743975682629821090281564919777291097618154957189743714969020573476886419619179959673049734"
    "289448675697424043184572390481521828137904982754454357449696554721007663240524659074721106"
    "824118520669301239928405934757880016177392661679201564531465623219533527015498770463886883"
    "570288414209483190971233556816216729574101311442415832956133087353128056259145590636110444"
    "784060840134801119042171328181535293769052403980400712014760987365910303681889146830092238"
    "991079090534181587209015193358613861839502502929457372974155597322188694769893967521428851"
    "954094142625160253244971149424656949692640617838832322076130422110509438503648427398791672"
    "514109689573607537109749435889313195441273841423296398207870236489737536854651472604006321"
    "812186993221308602091249325230764544972943106695179226389848093716236629348739407674676005"
    "799834652181340818875121360380052818211330912962748666006699084491605924298121384767854996"
    "625778591139859727530677206241277338104671258050715100942630547692895540510383517930992837"
    "540896026909080659747981804235728504974792814879598152200804454912528137836592923068836785"
    "211876593865349755393163689376269693666632225654890550940997185942305453828366279012707490"
    "725293986312862550625051532300499688162936905362121253307128626875864537873557675525538815"
    "135670933520466207283922968395758322887004163217094381983283511896724951252032623928166181"
    "388693458666905634685385895500437363178019835740265803376001475630552524064036324347603976"
    "995785364321390359405544390550332758934735306052270316039573352239768817671786614185531924"
    "759751213500549292825353498648662957187899";

// The decimal text of a number at many digits.
std::string Text(const rechnen::tief::Mpfr& x, int stellen) {
  char* t = nullptr;
  if (mpfr_asprintf(&t, "%.*Rf", stellen, *x) < 0) return "0";
  std::string s(t);
  mpfr_free_str(t);
  return s;
}

// The view of breite x hoehe pixels of half its width `halb` around (re, im), its bounds to
// `stellen` decimals (the exact decimal values: the numbers here have fewer digits than
// that, and far more bits).
wahrheit::Tabellenansicht AnsichtUm(const char* re, const char* im, const char* halb, int stellen,
                                    int32_t iterationen) {
  const long bits = long(double(stellen) * 3.33) + 2000;
  using rechnen::tief::Mpfr;
  const Mpfr mr(bits, re), mi(bits, im), h(bits, halb);
  Mpfr v(bits), hh(bits);
  wahrheit::Tabellenansicht t;
  t.breite = 640;
  t.hoehe = 360;
  mpfr_mul_ui(*hh, *h, uint32_t(t.hoehe), MPFR_RNDN);
  mpfr_div_ui(*hh, *hh, uint32_t(t.breite), MPFR_RNDN);
  mpfr_sub(*v, *mr, *h, MPFR_RNDN);
  t.ansicht.mag_min = Text(v, stellen);
  mpfr_add(*v, *mr, *h, MPFR_RNDN);
  t.ansicht.mag_max = Text(v, stellen);
  mpfr_sub(*v, *mi, *hh, MPFR_RNDN);
  t.ansicht.imag_min = Text(v, stellen);
  mpfr_add(*v, *mi, *hh, MPFR_RNDN);
  t.ansicht.imag_max = Text(v, stellen);
  t.ansicht.iterationen = iterationen;
  return t;
}

// The reference orbits alone (the main one, and where Newton's method finds a nucleus,
// that and its orbit), on range(0) cores.
void Referenz(benchmark::State& state, const wahrheit::Tabellenansicht& t) {
  rechnen::SetzeKerne(int(state.range(0)));
  for (auto _ : state) {
    const rechnen::tief::Referenz r(t.ansicht, t.modus, t.breite, t.hoehe);
    benchmark::DoNotOptimize(&r.Inhalt());
  }
  rechnen::SetzeKerne(0);
}

// The whole picture's counts: reference orbits, further ones and every pixel.
void Bild(benchmark::State& state, const wahrheit::Tabellenansicht& t) {
  rechnen::SetzeKerne(int(state.range(0)));
  int64_t schritte = 0;
  for (auto _ : state) {
    const rechnen::tief::Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe);
    const std::vector<int32_t> z = raster.Zaehlungen(0, t.hoehe);
    schritte += std::accumulate(z.begin(), z.end(), int64_t{0});
  }
  rechnen::SetzeKerne(0);
  state.counters["Schritte"] =
      benchmark::Counter(double(schritte), benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Dauerpunkt& p : kDauerpunkte) {
    const bool trig = p.formel == Formel::sinus || p.formel == Formel::kosinus;
    benchmark::internal::Benchmark* b =
        benchmark::RegisterBenchmark((std::string("Bahn/") + p.name).c_str(), Bahn, p.formel)
            ->ArgNames({"bits", "kerne"})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    for (const long bits : {2000L, 3000L, 4500L, 5000L, 6000L, 7000L, 8000L, 10100L, 20000L, 33300L})
      if (!trig || bits <= 10100)
        for (const long kerne : {1L, 4L}) b->Args({bits, kerne});
  }
  benchmark::RegisterBenchmark("Kern/z2_p998", Kern)
      ->ArgNames({"bits", "kerne"})
      ->ArgsProduct({{3500, 4500, 6000, 10100}, {1, 4}})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  const std::pair<const char*, wahrheit::Tabellenansicht> tiefe[] = {
      {"z2_i_1e-10000", AnsichtUm("0", "1", "1e-10000", 10006, 100000)},
      {"z2_minibrot_p11910_3e-3001",
       AnsichtUm(kMinibrotRe, kMinibrotIm, "4e-3001", 3012, 300000)},
  };
  for (const auto& [name, t] : tiefe) {
    benchmark::RegisterBenchmark((std::string("Tief/Referenz/") + name).c_str(), Referenz, t)
        ->ArgName("kerne")
        ->Arg(1)
        ->Arg(4)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("Tief/Bild/") + name).c_str(), Bild, t)
        ->ArgName("kerne")
        ->Arg(4)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  }
  for (const Dauerpunkt& p : kDauerpunkte)
    benchmark::RegisterBenchmark((std::string("Wahrheit/Schritt/") + p.name).c_str(), Schritt, p)
        ->Arg(200)
        ->Arg(3400)
        ->Arg(16700)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

  // Every view of the table, the bench-only ones too, at P and at P + 64 bits: both are
  // what a comparison with the deep road costs. Sorted by name so runs line up.
  try {
    for (const std::filesystem::path pfad : wahrheit::Ansichtsdateien(SPIRALIS_TIEF_ANSICHTEN)) {
      const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(pfad.string());
      for (const bool werte : {false, true})
        benchmark::RegisterBenchmark(
            ("Tief/Pixel/" + pfad.stem().string() + (werte ? "/Werte" : "/Zaehlungen")).c_str(),
            Pixel, t, werte)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      for (const bool naeherung : {true, false})
        benchmark::RegisterBenchmark(
            ("Tief/Ansicht/" + pfad.stem().string() + (naeherung ? "/BLA" : "/jeder_Schritt"))
                .c_str(),
            Tief, t, naeherung)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      for (int zusatz : {0, 64})
        benchmark::RegisterBenchmark(
            ("Wahrheit/Ansicht/" + pfad.stem().string() + (zusatz ? "/P+64" : "/P")).c_str(),
            Ansicht, t, zusatz)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tief_bench: %s\n", e.what());
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
