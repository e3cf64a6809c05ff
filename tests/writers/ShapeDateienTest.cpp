// The shapefile target's files as another program finds them: headers that agree with
// the records, record numbers and boxes that continue over communities, a failed
// community leaving the earlier ones intact, and errors that name the file.
#include "writers/shape/ShapeDateien.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>
#include <set>

#include "TestHilfen.h"
#include "core/Fehler.h"

namespace fs = std::filesystem;
using namespace parzella;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;

namespace {

const std::string kBasis = std::string(PARZELLA_TEST_DATA) + "/dkm/basis";

// Reads a big-endian 32-bit value. Shapefile lengths and offsets are stored this way in 16-bit
// words, so callers double them.
std::uint32_t BE(const std::string& d, std::size_t p) {
  return (std::uint32_t(std::uint8_t(d[p])) << 24) | (std::uint32_t(std::uint8_t(d[p + 1])) << 16) |
         (std::uint32_t(std::uint8_t(d[p + 2])) << 8) | std::uint32_t(std::uint8_t(d[p + 3]));
}
// Reads n little-endian bytes: bytes 0x01 0x02 with n = 2 give 0x0201 = 513. Used for the dbf
// header and the record shape type.
std::uint32_t LE(const std::string& d, std::size_t p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(d[p + static_cast<std::size_t>(i)]);
  return v;
}
// Copies eight bytes into a host double, which matches the file's little-endian doubles only on a
// little-endian host.
double Dbl(const std::string& d, std::size_t p) {
  double v;
  std::memcpy(&v, &d[p], 8);
  return v;
}

// One layer read back independently of the writer; every disagreement between ".shp",
// ".shx" and ".dbf" is a failure. Returns the records' boxes (for points X, Y twice).
struct Gelesen {
  // One box per record, in index order.
  std::vector<std::array<double, 4>> boxen;
  // Xmin, Ymin, Xmax, Ymax from the .shp header.
  double kopfBox[4];
  std::vector<std::string> saetze;  // dbf records without the deletion mark
};

Gelesen LiesEbene(const std::string& Name) {
  Gelesen g;
  const std::string shp = LeseDatei(Name + ".shp"), shx = LeseDatei(Name + ".shx"), dbf = LeseDatei(Name + ".dbf");
  EXPECT_GE(shp.size(), 100u);
  EXPECT_GE(shx.size(), 100u);
  // Files too short to parse stop here; the size checks above have already reported them.
  if (shp.size() < 100 || shx.size() < 100 || dbf.size() < 32) return g;
  EXPECT_EQ(BE(shp, 24) * 2, shp.size()) << Name << ".shp length in its header";
  EXPECT_EQ(BE(shx, 24) * 2, shx.size()) << Name << ".shx length in its header";
  for (int i = 0; i < 4; ++i) g.kopfBox[i] = Dbl(shp, 36 + 8 * static_cast<std::size_t>(i));
  for (int i = 4; i < 8; ++i) EXPECT_EQ(Dbl(shp, 36 + 8 * static_cast<std::size_t>(i)), -1e40) << "Z and M stay unset";
  // Bytes 28 to 99 hold the version, the shape type and the bounding ranges, which both headers
  // must share.
  EXPECT_EQ(shp.substr(28, 72), shx.substr(28, 72)) << "type and box alike in both headers";
  // The index has a 100-byte header followed by one 8-byte entry per record.
  const std::size_t n = (shx.size() - 100) / 8;
  std::size_t pos = 100;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t versatz = BE(shx, 100 + 8 * i) * 2, laenge = BE(shx, 104 + 8 * i) * 2;
    // Each record must start where the previous one ended, that is after its 8 header bytes and
    // its content.
    EXPECT_EQ(versatz, pos) << Name << " record " << i + 1 << " where the index puts it";
    if (pos + 8 + laenge > shp.size()) {
      ADD_FAILURE() << Name << " record " << i + 1 << " beyond the file";
      return g;
    }
    EXPECT_EQ(BE(shp, pos), i + 1) << Name << " record number";
    EXPECT_EQ(BE(shp, pos + 4) * 2, laenge);
    const std::uint32_t typ = LE(shp, pos + 8, 4);
    // A point record holds only X and Y at offsets 12 and 20, repeated here to form a box; other
    // types store their box at that place.
    if (typ == 1)
      g.boxen.push_back({Dbl(shp, pos + 12), Dbl(shp, pos + 20), Dbl(shp, pos + 12), Dbl(shp, pos + 20)});
    else
      g.boxen.push_back({Dbl(shp, pos + 12), Dbl(shp, pos + 20), Dbl(shp, pos + 28), Dbl(shp, pos + 36)});
    pos += 8 + laenge;
  }
  EXPECT_EQ(pos, shp.size()) << Name << ".shp holds more than its index names";
  const std::uint32_t saetze = LE(dbf, 4, 4), kopf = LE(dbf, 8, 2), laenge = LE(dbf, 10, 2);
  EXPECT_EQ(saetze, n) << Name << ".dbf records against the shapes";
  // Each record begins with a deletion byte and one byte closes the file. Hence the +1 here, and
  // the substr starting at +1 with laenge - 1.
  EXPECT_EQ(dbf.size(), kopf + std::size_t(saetze) * laenge + 1) << Name << ".dbf size";
  for (std::uint32_t i = 0; i < saetze && kopf + (i + 1) * laenge <= dbf.size(); ++i)
    g.saetze.push_back(dbf.substr(kopf + i * laenge + 1, laenge - 1));
  return g;
}

// Each record is 1 + 9 + 10 = 20 bytes long.
const std::vector<TDbfFeld> kFelder = {{"ID", 'N', 9, 0}, {"NAME", 'C', 10, 0}};

TEST(ShapeDateien, UnitsContinueNumbersAndBoxAndATakenBackUnitLeavesNoTrace) {
  TempOrdner t;
  const std::string name = t / "pkt";
  {
    TShapeEbene e(name, 1, kFelder, false, false);
    EXPECT_TRUE(e.NeuAngelegt());
    // The arguments after the shape are the record's box and its field values.
    e.Schreibe(ShapePunkt(10, 20), 10, 20, 10, 20, {"1", "Ötz"});
    e.Schreibe(ShapePunkt(15, 25), 15, 25, 15, 25, {"2", "b"});
    e.Abschliessen();
  }
  {
    // Reopening the layer appends to the two records written before.
    TShapeEbene e(name, 1, kFelder, false, false);
    EXPECT_FALSE(e.NeuAngelegt());
    EXPECT_EQ(e.Anzahl(), 2);
    e.Schreibe(ShapePunkt(5, 30), 5, 30, 5, 30, {"3", "c"});
    // MerkeEinheit marks the count, and Zurueck drops the record written after the mark, so the
    // file ends with three records.
    e.MerkeEinheit();
    e.Schreibe(ShapePunkt(-100, -100), -100, -100, -100, -100, {"4", "weg"});
    e.Zurueck();  // the community that failed
    e.Abschliessen();
  }
  const Gelesen g = LiesEbene(name);
  ASSERT_EQ(g.boxen.size(), 3u);
  // The box covers only (10,20), (15,25) and (5,30); the dropped (-100,-100) leaves no trace in
  // it.
  EXPECT_EQ(std::vector<double>(g.kopfBox, g.kopfBox + 4), (std::vector<double>{5, 20, 15, 30}));
  // The ID is right-aligned in nine places, Ö takes one byte, and NAME is padded to ten.
  EXPECT_EQ(g.saetze[0], "        1\xD6tz       ") << "Windows-1252 without ShapeUTF8";
  EXPECT_EQ(g.saetze[2].substr(0, 9), "        3");
  for (const auto& e : fs::directory_iterator(t.Pfad()))
    EXPECT_TRUE(e.path().extension() == ".shp" || e.path().extension() == ".shx" || e.path().extension() == ".dbf")
        << "temporary file left: " << e.path();
}

TEST(ShapeDateien, ErrorsNameTheFile) {
  TempOrdner t;
  struct Fall {
    const char* was;
    std::vector<std::string> werte;
    const char* meldung;
  };
  const std::vector<Fall> faelle = {
      {"too long", {"1", "elf Zeichen"}, "ist länger als die Feldbreite 10"},
      {"not in Windows-1252", {"1", "\xE2\x82\xAC\xC5\x81"}, "in der Codepage Windows-1252 nicht darstellbar"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Each case opens the same layer name afresh.
    TShapeEbene e(t / "ebene", 1, kFelder, false, true);
    try {
      e.Schreibe(ShapePunkt(1, 2), 1, 2, 1, 2, f.werte);
      ADD_FAILURE() << "no error";
    } catch (const EFehler& x) {
      const std::string m = x.what();
      // The message must name the .dbf path, the field and the reason.
      EXPECT_NE(m.find(t / "ebene.dbf"), std::string::npos) << m;
      EXPECT_NE(m.find("Feld \"NAME\""), std::string::npos) << m;
      EXPECT_NE(m.find(f.meldung), std::string::npos) << m;
    }
  }
  // UTF-8 tables take any text.
  TShapeEbene u(t / "utf8", 1, kFelder, true, true);
  // The same text that Windows-1252 refused is accepted here.
  EXPECT_NO_THROW(u.Schreibe(ShapePunkt(1, 2), 1, 2, 1, 2, {"1", "\xE2\x82\xAC\xC5\x81"}));

  // A folder that cannot take files (a plain file stands where it should be).
  SchreibeDatei(t / "keinordner", "");
  try {
    // The suffix is matched only as "gst.sh", which either .shp or .shx satisfies.
    TShapeEbene e(t / "keinordner/gst", 5, kFelder, false, false);
    ADD_FAILURE() << "no error";
  } catch (const EDateiFehler& x) {
    EXPECT_NE(std::string(x.what()).find(t / "keinordner/gst.sh"), std::string::npos) << x.what();
  }
  // Permission bits do not stop root, so the read-only case would not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string nurLesen = t / "nurlesen";
  fs::create_directory(nurLesen);
  ::chmod(nurLesen.c_str(), 0555);
  try {
    TShapeEbene e(nurLesen + "/gst", 5, kFelder, false, false);
    ADD_FAILURE() << "no error";
  } catch (const EDateiFehler& x) {
    const std::string m = x.what();
    EXPECT_NE(m.find(nurLesen + "/gst.sh"), std::string::npos) << m;
    EXPECT_NE(m.find("kann nicht erstellt werden"), std::string::npos) << m;
  }
  ::chmod(nurLesen.c_str(), 0755);
}

// Runs of the generated community drawings with the shapefile target.
int Lauf(const TempOrdner& t, const std::string& Lieferung, const std::string& Protokoll) {
  // Writes a run file of CRLF lines and starts the command-line program in the temp folder, with
  // its registry redirected and a 120-second limit, capturing output in ausgabe.txt. Returns the
  // exit code, or -1 if the process did not exit normally.
  SchreibeDatei(t / "lauf.txt", "MODUS\tDXF_KG\r\nPFAD\t" + Lieferung + "\r\nKGANALYSE\r\nSHAPEPFAD\t" + (t / "aus") +
                                    "\r\nTOPO\tSHAPE\r\nPROTOKOLL\t" + Protokoll + "\r\n");
  const std::string cmd = "cd '" + t.Pfad().string() + "' && PARZELLA_REGISTRY='" + (t / "registry.ini") +
                          "' timeout 120 '" PARZELLA_BIN_DIR "/parzella-cli' lauf.txt >ausgabe.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The "KG" field of the parcel records (second field, after ID N 9).
std::set<std::string> Gemeinden(const Gelesen& g) {
  std::set<std::string> r;
  // Takes characters 9 to 17: with the deletion byte already removed, ID fills the first nine.
  for (const auto& s : g.saetze) r.insert(s.substr(9, 9));
  return r;
}

TEST(ShapeDateien, SecondCommunityContinuesAndAFailedOneLeavesTheFirstIntact) {
  TempOrdner gut;
  ASSERT_EQ(Lauf(gut, kBasis + "/KG", gut / "p.txt"), 0) << LeseDatei(gut / "ausgabe.txt");
  const Gelesen beide = LiesEbene(gut / "aus/gst");
  // Both communities appear, each right-aligned to nine places.
  ASSERT_EQ(Gemeinden(beide), (std::set<std::string>{"    14168", "    14169"}));
  for (const auto& b : beide.boxen) {
    // The header box must enclose each record's box.
    EXPECT_LE(beide.kopfBox[0], b[0]);
    EXPECT_LE(beide.kopfBox[1], b[1]);
    EXPECT_GE(beide.kopfBox[2], b[2]);
    EXPECT_GE(beide.kopfBox[3], b[3]);
  }
  for (const char* ebene : {"kg", "gst_text", "gst_symb", "nutz_fl", "sg"}) {
    SCOPED_TRACE(ebene);
    LiesEbene(gut / (std::string("aus/") + ebene));
  }
  // Boundary points on the common border are written by the first community only.
  const Gelesen gp = LiesEbene(gut / "aus/gp");
  std::set<std::pair<double, double>> orte;
  // A repeated location means a point on the common border was written twice.
  for (const auto& b : gp.boxen) EXPECT_TRUE(orte.insert({b[0], b[1]}).second) << b[0] << " " << b[1];
  // The gp_indx table must hold one record per boundary point.
  EXPECT_EQ(LE(LeseDatei(gut / "aus/gp_indx.dbf"), 4, 4), gp.boxen.size());

  // A parcel number of the second community too long for the NUMMER field: the run
  // fails while that community's parcels are written.
  TempOrdner t;
  fs::create_directories(t / "lieferung");
  fs::copy_file(kBasis + "/KG/14168.dxf", t / "lieferung/14168.dxf");
  std::string zweite = LeseDatei(kBasis + "/KG/14169.dxf");
  // In the second drawing, group code 1 with value 202 is replaced by a fifteen-digit number, and
  // the next code 1 with value 2 by 123456. Together they give "123456789012345/123456", which is
  // longer than the field width of 20.
  const std::size_t haupt = zweite.find("\r\n  1\r\n202\r\n");
  ASSERT_NE(haupt, std::string::npos);
  zweite.replace(haupt, 14, "\r\n  1\r\n123456789012345\r\n");
  const std::size_t unter = zweite.find("\r\n  1\r\n2\r\n", haupt);
  ASSERT_NE(unter, std::string::npos);
  zweite.replace(unter, 12, "\r\n  1\r\n123456\r\n");
  SchreibeDatei(t / "lieferung/14169.dxf", zweite);
  EXPECT_NE(Lauf(t, t / "lieferung", t / "p.txt"), 0);
  // A failed run must not leave a protocol named as error-free.
  EXPECT_FALSE(fs::exists(t / "p(fehlerfrei).txt"));
  const std::string ausgabe = LeseDatei(t / "ausgabe.txt");
  EXPECT_NE(ausgabe.find("Datei \"" + (t / "aus/gst.dbf") + "\""), std::string::npos) << ausgabe;
  EXPECT_NE(ausgabe.find("123456789012345/123456\" ist länger als die Feldbreite 20"), std::string::npos) << ausgabe;
  for (const char* ebene : {"kg", "gst", "gst_text", "gst_symb", "nutz_fl", "sg", "gp"}) {
    SCOPED_TRACE(ebene);
    const Gelesen g = LiesEbene(t / (std::string("aus/") + ebene));
    // Only gst is checked for content: it keeps only the first community's records and has fewer
    // than the full run. Every layer still passes the consistency checks.
    if (std::string(ebene) == "gst") {
      EXPECT_EQ(Gemeinden(g), (std::set<std::string>{"    14168"}));
      EXPECT_LT(g.saetze.size(), beide.saetze.size());
    }
  }
}

}  // namespace
