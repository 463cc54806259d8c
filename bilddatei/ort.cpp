// Places to start from, read from a path.
#include "ort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bildtext.h"
#include "ortsdatei.h"
#include "rechnen/fehler.h"

namespace bilddatei {

namespace {

bool IstBild(std::string_view inhalt) {
  return inhalt.rfind("\x89PNG", 0) == 0 || inhalt.rfind("\xFF\xD8", 0) == 0;
}

}  // namespace

std::string Textdatei(const std::string& pfad) {
  using rechnen::Fehler;
  // Not blocking: opening a pipe without a writer would wait for one.
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Fehler("cannot read \"" + pfad + "\": " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw Fehler("\"" + pfad + "\" is not a regular file");
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int grund = errno;
    ::close(fd);
    throw Fehler("cannot read \"" + pfad + "\": " + std::strerror(grund));
  }
  std::string inhalt;
  char puffer[65536];
  for (size_t n; inhalt.size() <= Textgrenze && (n = std::fread(puffer, 1, sizeof puffer, f)) > 0;)
    inhalt.append(puffer, n);
  const bool fehler = std::ferror(f);
  std::fclose(f);
  if (fehler) throw Fehler("cannot read \"" + pfad + "\"");
  if (inhalt.size() > Textgrenze) {
    if (!IstBild(inhalt))
      throw Fehler("\"" + pfad + "\" is larger than " + std::to_string(Textgrenze >> 20) +
                   " MB, more than a parameter or location file holds");
    inhalt.resize(Textgrenze);
  }
  return inhalt;
}

bool IstOrtsdatei(std::string_view text) {
  size_t p = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (p < text.size()) {
    const size_t a = text.find_first_not_of(" \t", p);
    if (a != std::string_view::npos && a + 2 <= text.size() && (text[a] == 'R' || text[a] == 'r') &&
        (text[a + 1] == 'E' || text[a + 1] == 'e')) {
      const size_t b = text.find_first_not_of(" \t", a + 2);
      if (b != std::string_view::npos && text[b] == ':') return true;
    }
    const size_t ende = text.find('\n', p);
    if (ende == std::string_view::npos) break;
    p = ende + 1;
  }
  return false;
}

Ort LiesOrt(const std::string& pfad, int32_t breite, int32_t hoehe) {
  const std::string inhalt = Textdatei(pfad);
  std::string text = inhalt;
  std::optional<std::string> imbild;
  try {
    imbild = ParameterAusBild(inhalt);
  } catch (const rechnen::Fehler& f) {
    throw rechnen::Fehler("\"" + pfad + "\": " + f.what());
  }
  if (imbild)
    text = *imbild;
  else if (IstBild(inhalt))
    throw rechnen::Fehler("the picture \"" + pfad + "\" carries no parameters of this program");
  Ort ort;
  ort.ortsdatei = IstOrtsdatei(text);
  ort.parameter = ort.ortsdatei ? LiesOrtsdatei(text, pfad, breite, hoehe) : LiesParameter(text, pfad);
  return ort;
}

}  // namespace bilddatei
