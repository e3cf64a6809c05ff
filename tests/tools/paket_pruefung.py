#!/usr/bin/python3
"""Builds the Debian package from the build tree, unpacks it into an empty root and runs
what it installed, as a user would: from another working folder, with a fresh settings
file, the program folder found from the executable's own path (the root stands for a
moved prefix).

  paket_pruefung.py lauf   CPACK BUILD-DIR   the sample delivery runs fault-free; the
                                             package holds what it should; lintian finds
                                             no error
  paket_pruefung.py tabelle CPACK BUILD-DIR  without "Kg.tab" the program refuses to
                                             start and names the missing file

Exits 77 (skipped) when cpack, dpkg-deb or dpkg-shlibdeps is missing."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

BEISPIEL = "usr/share/doc/parzella/examples/dunkelsteinerwald"


def paket(cpack, build, tmp):
    """The package built into tmp, unpacked into tmp/wurzel; returns (deb, root)."""
    ziel = os.path.join(tmp, "paket")
    r = subprocess.run([cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", ziel],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"cpack failed ({r.returncode}):\n{r.stdout}\n{r.stderr}")
    debs = glob.glob(os.path.join(ziel, "*.deb"))
    if len(debs) != 1:
        sys.exit(f"cpack made {debs}, expected one .deb")
    wurzel = os.path.join(tmp, "wurzel")
    subprocess.run(["dpkg-deb", "-x", debs[0], wurzel], check=True)
    return debs[0], wurzel


def starte(wurzel, tmp, argumente, exe=None):
    """Runs the installed parzella-cli (or exe, a link to it) in a working folder of its
    own, with settings and configuration inside tmp only."""
    arbeit = os.path.join(tmp, "arbeit")
    os.makedirs(arbeit, exist_ok=True)
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"),
                    XDG_CONFIG_HOME=os.path.join(tmp, "config"), LC_ALL="C.UTF-8")
    return subprocess.run([exe or os.path.join(wurzel, "usr/bin/parzella-cli")] + argumente, cwd=arbeit, env=umgebung,
                          capture_output=True)


def pruefe_lauf(cpack, build, tmp):
    fehler = []
    deb, wurzel = paket(cpack, build, tmp)

    # Runtime dependencies come from the linked libraries; the build and test tools
    # are not part of the package.
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True, check=True).stdout
    for bib in ("libc6", "libproj"):
        if bib not in depends:
            fehler.append(f"Depends lacks {bib}: {depends.strip()!r}")
    # The programs of this build: the command line always, the others as they are built.
    programme = sorted(os.listdir(os.path.join(wurzel, "usr/bin")))
    bekannt = {"parzella", "parzella-cli", "grundolin", "grundolin-cli"}
    if "parzella-cli" not in programme or not set(programme) <= bekannt:
        fehler.append(f"usr/bin holds {programme}, expected parzella-cli and only known programs")
    for datei in ("usr/share/parzella/Kg.tab", "usr/share/parzella/TEXTKONVERTIERUNG.TAB",
                  "usr/share/parzella/DKM_Header.DXF", "usr/share/parzella/Shape/Beispiel M28.mdb",
                  "usr/share/man/man1/parzella-cli.1.gz", "usr/share/doc/parzella/README.md",
                  "usr/share/doc/parzella/copyright", BEISPIEL + "/Beispiel.txt"):
        if not os.path.isfile(os.path.join(wurzel, datei)):
            fehler.append(f"{datei} missing from the package")

    # The sample delivery, as the manual page shows it: the script copied into the
    # working folder (its log goes beside it), the output folder given relative to it.
    beispiel = os.path.join(wurzel, BEISPIEL)
    os.makedirs(os.path.join(tmp, "arbeit"))
    shutil.copy(os.path.join(beispiel, "Beispiel.txt"), os.path.join(tmp, "arbeit", "Beispiel.txt"))
    r = starte(wurzel, tmp, ["Beispiel.txt", "_YYYYMMDD", beispiel, "aus"])
    aus = os.path.join(tmp, "arbeit", "aus")
    if r.returncode != 0:
        fehler.append(f"sample run exited {r.returncode}:\n{r.stderr.decode(errors='replace')}")
    protokolle = glob.glob(os.path.join(aus, "Protokoll_*(fehlerfrei).txt"))
    if len(protokolle) != 1:
        fehler.append(f"expected one fault-free protocol, found {os.listdir(aus) if os.path.isdir(aus) else 'no output'}")
    dxf = os.path.join(aus, "DXF")
    zeichnungen = sorted(n for n in os.listdir(dxf) if n.upper().endswith(".DXF")) if os.path.isdir(dxf) else []
    if zeichnungen != ["14168 Umbach.DXF", "14169 Ursprung.DXF"]:
        fehler.append(f"drawings {zeichnungen}")
    if not os.path.isfile(os.path.join(tmp, "registry.ini")):
        fehler.append("the settings file named by PARZELLA_REGISTRY was not written")
    if os.path.exists(os.path.join(tmp, "config")):
        fehler.append("the default settings folder was touched although PARZELLA_REGISTRY was set")

    # The manual page renders without roff warnings.
    if shutil.which("man"):
        seite = os.path.join(wurzel, "usr/share/man/man1/parzella-cli.1.gz")
        m = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", seite], capture_output=True, text=True,
                           env={k: v for k, v in os.environ.items() if k != "MAN_KEEP_FORMATTING"})
        if m.returncode != 0 or m.stderr.strip() or "EXIT STATUS" not in m.stdout or "PARZELLA_REGISTRY" not in m.stdout:
            fehler.append(f"man -l {seite}: status {m.returncode}, {m.stderr.strip()}")

    if shutil.which("lintian"):
        li = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True)
        if li.returncode != 0:
            fehler.append(f"lintian reports errors:\n{li.stdout}{li.stderr}")
    else:
        print("lintian not installed: package not linted")
    return fehler


def pruefe_fehlende_tabelle(cpack, build, tmp):
    fehler = []
    _, wurzel = paket(cpack, build, tmp)
    tabelle = os.path.join(wurzel, "usr/share/parzella/Kg.tab")
    os.remove(tabelle)
    # Started through a link from elsewhere: the program folder is that of the real
    # executable, so the message names the installed tree, not the link's folder.
    verweis = os.path.join(tmp, "bin", "parzella-cli")
    os.makedirs(os.path.dirname(verweis))
    os.symlink(os.path.join(wurzel, "usr/bin/parzella-cli"), verweis)
    beispiel = os.path.join(wurzel, BEISPIEL)
    os.makedirs(os.path.join(tmp, "arbeit"))
    shutil.copy(os.path.join(beispiel, "Beispiel.txt"), os.path.join(tmp, "arbeit", "Beispiel.txt"))
    r = starte(wurzel, tmp, ["Beispiel.txt", "_x", beispiel, "aus"], exe=verweis)
    meldung = r.stderr.decode(errors="replace")
    if r.returncode != 2:
        fehler.append(f"exit status {r.returncode}, expected 2")
    if f'"{tabelle}"' not in meldung or "nicht gefunden" not in meldung:
        fehler.append(f"the message does not name {tabelle}: {meldung!r}")
    if r.stdout:
        fehler.append(f"protocol lines although the start failed: {r.stdout[:200]!r}")
    if os.path.exists(os.path.join(tmp, "arbeit", "aus")):
        fehler.append("output written although the start failed")
    return fehler


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("lauf", "tabelle"):
        sys.exit(__doc__)
    art, cpack, build = sys.argv[1:]
    for werkzeug in ("dpkg-deb", "dpkg-shlibdeps"):
        if not shutil.which(werkzeug):
            print(f"{werkzeug} not installed (dpkg-dev): skipped")
            return 77
    if not (os.path.isfile(cpack) or shutil.which(cpack)):
        print("cpack not found: skipped")
        return 77
    with tempfile.TemporaryDirectory(prefix="parzella-paket-") as tmp:
        fehler = pruefe_lauf(cpack, build, tmp) if art == "lauf" else pruefe_fehlende_tabelle(cpack, build, tmp)
    for f in fehler:
        print("FAIL:", f)
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
