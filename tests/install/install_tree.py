#!/usr/bin/env python3
"""What `cmake --install` and the Debian package put where a desktop looks.

    install_tree.py --build DIR --source DIR --id ID --version X.Y.Z --case prefix|deb|program-only"""

import argparse
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]
DARK_BLUE, BLUE, CYAN, CLEAR = (0, 0, 128, 255), (0, 0, 255, 255), (0, 255, 255, 255), "clear"
# Places in the icon, as fractions of its size, and what shows there at every
# size: inside the dark-blue picture, inside the blue one, a cyan checker, a
# blue square between checkers, and the transparent corners.
ICON_SAMPLES = [((0.2, 0.2), DARK_BLUE), ((0.85, 0.85), BLUE), ((0.625, 0.625), CYAN),
                ((0.5, 0.625), BLUE), ((0.02, 0.98), CLEAR), ((0.98, 0.02), CLEAR)]


def fail(what):
    raise AssertionError(what)


def read_png(path):
    """Width, height and RGBA pixels of an 8-bit palette or RGBA PNG without interlace."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    pos, chunks = 8, {}
    while pos < len(blob):
        length, kind = struct.unpack_from(">I4s", blob, pos)
        body = blob[pos + 8:pos + 8 + length]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != struct.unpack_from(">I", blob, pos + 8 + length)[0]:
            fail(f"{path}: bad CRC in {kind}")
        chunks[kind] = chunks.get(kind, b"") + body
        pos += 12 + length
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if depth != 8 or colour not in (3, 6) or interlace:
        fail(f"{path}: unexpected PNG kind {depth}/{colour}/{interlace}")
    raw = zlib.decompress(chunks[b"IDAT"])
    step = 1 if colour == 3 else 4
    if len(raw) != h * (1 + w * step):
        fail(f"{path}: {len(raw)} bytes of pixels for {w} x {h}")
    if any(raw[y * (1 + w * step)] != 0 for y in range(h)):
        fail(f"{path}: filtered rows are not expected")
    pixels = []
    for y in range(h):
        row = raw[y * (1 + w * step) + 1:(y + 1) * (1 + w * step)]
        if colour == 3:
            pal, trns = chunks[b"PLTE"], chunks.get(b"tRNS", b"")
            pixels.append([tuple(pal[3 * i:3 * i + 3]) + (trns[i] if i < len(trns) else 255,) for i in row])
        else:
            pixels.append([tuple(row[4 * x:4 * x + 4]) for x in range(w)])
    return w, h, pixels


def check_icons(share, app_id):
    for n in SIZES:
        path = os.path.join(share, "icons", "hicolor", f"{n}x{n}", "apps", app_id + ".png")
        if not os.path.isfile(path):
            fail(f"no {n} px icon at {path}")
        w, h, pixels = read_png(path)
        if (w, h) != (n, n):
            fail(f"{path} is {w} x {h}")
        for (fx, fy), want in ICON_SAMPLES:
            got = pixels[int(fy * n)][int(fx * n)]
            if (want == CLEAR and got[3] != 0) or (want != CLEAR and got != want):
                fail(f"{n} px icon at ({fx}, {fy}) is {got}, not {want}")
    svg = os.path.join(share, "icons", "hicolor", "scalable", "apps", app_id + ".svg")
    root = ET.parse(svg).getroot()
    if root.tag != "{http://www.w3.org/2000/svg}svg" or not root.get("viewBox"):
        fail(f"{svg} is not a scalable SVG drawing")


def desktop_entry(path):
    entries = {}
    with open(path, encoding="utf-8") as f:
        group = None
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entries[key] = value
    return entries


def check_desktop(share, app_id):
    path = os.path.join(share, "applications", app_id + ".desktop")
    e = desktop_entry(path)
    for key in ("Name", "Name[ja]", "Comment", "Comment[ja]"):
        if not e.get(key):
            fail(f"{path} has no {key}")
    # "Open with" offers the program for its three kinds of picture and hands it the files.
    if e.get("Exec") != "tessaly-dudez %F":
        fail(f"Exec is {e.get('Exec')!r}: the program takes the files as %F")
    mime = e.get("MimeType", "")
    if not mime.endswith(";") or sorted(mime.split(";")[:-1]) != ["image/bmp", "image/gif", "image/jpeg"]:
        fail(f"MimeType is {mime!r}, not the bitmap, JPEG and GIF types")
    if e.get("Icon") != app_id or e.get("StartupWMClass") != app_id or e.get("Type") != "Application":
        fail(f"Icon, StartupWMClass or Type wrong: {e}")
    if "Graphics" not in e.get("Categories", "").split(";"):
        fail(f"not in the Graphics category: {e.get('Categories')}")
    if not any(ord(c) > 0x3000 for c in e["Comment[ja]"]):
        fail("the Japanese comment is not Japanese")


def check_metainfo(share, app_id, version):
    path = os.path.join(share, "metainfo", app_id + ".metainfo.xml")
    root = ET.parse(path).getroot()
    if root.findtext("id") != app_id:
        fail(f"metainfo id is {root.findtext('id')!r}")
    if root.findtext("launchable") != app_id + ".desktop":
        fail("metainfo does not launch the desktop entry")
    if not root.findall("description/p"):
        fail("metainfo has no description")
    image = root.find("screenshots/screenshot/image")
    if image is None or not (image.text or "").startswith("https://"):
        fail("metainfo has no screenshot")
    release = root.find("releases/release")
    if release is None or release.get("version") != version:
        fail(f"metainfo release is not {version}")


def gunzip_as_debian_wants(path):
    """The text of a file gzipped at the highest level with no name or time stamp."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:3] != b"\x1f\x8b\x08":
        fail(f"{path} is not gzipped")
    if blob[3] & 0x08 or blob[4:8] != b"\0\0\0\0":
        fail(f"{path} carries a file name or time stamp (gzip -n)")
    if blob[8] != 2:
        fail(f"{path} is not compressed at the highest level (gzip -9)")
    return gzip.decompress(blob).decode("utf-8")


def check_manual(share, version):
    """The manual page in English and Japanese: the program, its options and its exit statuses."""
    for lang, sections in ((None, [".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS", ".SH FILES"]),
                           ("ja", [".SH 名前", ".SH 書式", ".SH オプション", ".SH 終了ステータス", ".SH ファイル"])):
        path = os.path.join(share, "man", *([lang] if lang else []), "man1", "tessaly-dudez.1.gz")
        if not os.path.isfile(path):
            fail(f"no manual page at {path}")
        page = gunzip_as_debian_wants(path)
        if not page.startswith(".TH TESSALY-DUDEZ 1 ") or f'"Tessaly Dudez {version}"' not in page.splitlines()[0]:
            fail(f"{path} does not begin as the manual page of Tessaly Dudez {version}: {page.splitlines()[0]!r}")
        for needed in sections + [".B \\-\\-help", ".B \\-\\-version", ".B \\-\\-\n", "Tessaly.bmp"]:
            if needed not in page:
                fail(f"{path} lacks {needed!r}")


def check_documents(share, version):
    """copyright in the machine-readable format, with the metainfo's licence, and the changelog."""
    doc = os.path.join(share, "doc", "tessaly-dudez")
    with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
        copyright = f.read()
    if not copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
        fail("copyright is not in the machine-readable format")
    licence = ET.parse(os.path.join(share, "metainfo", os.listdir(os.path.join(share, "metainfo"))[0])).getroot()
    licences = re.findall(r"^License: (\S+)$", copyright, re.M)
    if not licences or set(licences) != {licence.findtext("project_license")}:
        fail(f"copyright licenses {licences}, the metainfo {licence.findtext('project_license')!r}")
    changelog = gunzip_as_debian_wants(os.path.join(doc, "changelog.gz"))
    if not changelog.startswith(f"tessaly-dudez ({version}) "):
        fail(f"the changelog's latest entry is not {version}: {changelog.splitlines()[0]!r}")


def check_tree(share, app_id, version):
    check_desktop(share, app_id)
    check_icons(share, app_id)
    check_metainfo(share, app_id, version)
    check_manual(share, version)
    check_documents(share, version)


def check_runs(exe, version):
    r = subprocess.run([exe, "--version"], capture_output=True, timeout=30)
    if r.returncode != 0 or r.stdout.decode() != f"Tessaly Dudez {version}\n":
        fail(f"{exe} --version: {r.returncode} {r.stdout!r} {r.stderr!r}")


def case_prefix(build, app_id, version, work):
    prefix = os.path.join(work, "prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
    exe = os.path.join(prefix, "bin", "tessaly-dudez")
    if not os.access(exe, os.X_OK):
        fail(f"no program at {exe}")
    check_tree(os.path.join(prefix, "share"), app_id, version)
    check_runs(exe, version)
    # Nothing of the tests or benchmarks is installed.
    found = sorted(os.path.relpath(os.path.join(d, f), prefix) for d, _, fs in os.walk(prefix) for f in fs)
    unexpected = [f for f in found if not f.startswith("share/") and f != "bin/tessaly-dudez"]
    if unexpected:
        fail(f"installed besides the program and its desktop files: {unexpected}")


def make_deb(build, version, work):
    if not shutil.which("cpack") or not shutil.which("dpkg-shlibdeps"):
        fail("cpack or dpkg-shlibdeps (dpkg-dev) missing: run scripts/setup")
    out = os.path.join(work, "package")
    r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                       capture_output=True, cwd=build)
    if r.returncode != 0:
        fail(f"cpack failed: {r.stdout.decode(errors='replace')[-2000:]} {r.stderr.decode(errors='replace')[-2000:]}")
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    if len(debs) != 1:
        fail(f"cpack made {debs}")
    deb = os.path.join(out, debs[0])
    if debs[0] != f"tessaly-dudez_{version}_amd64.deb" and not debs[0].startswith(f"tessaly-dudez_{version}_"):
        fail(f"package named {debs[0]}")
    return deb


def case_deb(build, app_id, version, work):
    deb = make_deb(build, version, work)

    def field(name):
        return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True).stdout.decode().strip()

    if field("Package") != "tessaly-dudez" or field("Version") != version:
        fail(f"package {field('Package')} {field('Version')}")
    depends = [d.strip() for d in field("Depends").split(",")]
    wanted = ["fonts-noto-cjk | fonts-ipafont-gothic", "qt6-qpa-plugins"]
    for d in wanted:
        if d not in depends:
            fail(f"Depends lacks {d!r}: {depends}")
    for lib in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libjpeg62-turbo", "libc6"):
        if not any(d.split()[0] == lib for d in depends):
            fail(f"Depends lacks {lib}: {depends}")
    root = os.path.join(work, "root")
    subprocess.run(["dpkg", "-x", deb, root], check=True)
    exe = os.path.join(root, "usr", "bin", "tessaly-dudez")
    if not os.access(exe, os.X_OK):
        fail("the package has no /usr/bin/tessaly-dudez")
    check_tree(os.path.join(root, "usr", "share"), app_id, version)
    check_runs(exe, version)


# lintian's tags that this package earns on purpose; docs/DEVELOPING.md says why.
LINTIAN_JUSTIFIED = []


def case_lintian(build, app_id, version, work):
    """lintian on the .deb reports no error and no warning beyond the justified ones."""
    if not shutil.which("lintian"):
        print("SKIPPED: lintian is not installed (scripts/setup installs it)")
        sys.exit(77)
    deb = make_deb(build, version, work)
    argv = ["lintian", "--fail-on", "error,warning", "--display-level", ">=warning", "--tag-display-limit", "0"]
    if LINTIAN_JUSTIFIED:
        argv += ["--suppress-tags", ",".join(LINTIAN_JUSTIFIED)]
    r = subprocess.run(argv + [deb], capture_output=True, timeout=240)
    report = r.stdout.decode(errors="replace").strip()
    print(report or "lintian: no errors or warnings")
    tags = [line for line in report.splitlines() if line[:2] in ("E:", "W:")]
    if r.returncode != 0 or tags:
        fail(f"lintian (status {r.returncode}) reports:\n{report}\n{r.stderr.decode(errors='replace')}")


def case_program_only(build, app_id, version, work, source):
    """BUILD_TESTING off: configured without GoogleTest, Python or TurboJPEG (the benchmarks'),
    only the program is built."""
    folder = os.path.join(work, "build")
    # pkg-config finds libjpeg and nothing else.
    pc = os.path.join(work, "pkgconfig")
    os.mkdir(pc)
    libjpeg = subprocess.run(["pkg-config", "--variable=pcfiledir", "libjpeg"], check=True, capture_output=True,
                             timeout=30).stdout.decode().strip()
    shutil.copy(os.path.join(libjpeg, "libjpeg.pc"), pc)
    env = {k: v for k, v in os.environ.items() if k != "PKG_CONFIG_PATH"}
    env["PKG_CONFIG_LIBDIR"] = pc
    r = subprocess.run(["cmake", "-S", source, "-B", folder, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                        "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON"],
                       capture_output=True, timeout=120, env=env)
    if r.returncode != 0:
        fail(f"configuring without the tests failed: {r.stdout.decode(errors='replace')[-1500:]}"
             f"{r.stderr.decode(errors='replace')[-1500:]}")
    targets = subprocess.run(["ninja", "-C", folder, "-t", "targets", "all"], check=True, capture_output=True,
                             timeout=60).stdout.decode()
    built = sorted(set(re.findall(r"^([^\s:]+): CXX_(?:EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY)_LINKER", targets, re.M)))
    # make_assets is there to regenerate the assets by hand, never built by default.
    expected = ["assets/libtessaly_assets.a", "assets/make_assets", "libtessaly.a", "runtime/libtessaly_runtime.a", "tessaly-dudez"]
    built = [t for t in built if not t.startswith("colour/")]
    if built != expected:
        fail(f"with BUILD_TESTING off the build has {built}, not {expected}")
    default = subprocess.run(["ninja", "-C", folder, "-t", "query", "all"], check=True, capture_output=True,
                             timeout=60).stdout.decode()
    if "make_assets" in default or "tessaly-dudez" not in default:
        fail(f"the default build is not the program alone: {default}")


CASES = {"prefix": case_prefix, "deb": case_deb, "lintian": case_lintian, "program-only": case_program_only}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tessaly-install-")
    try:
        extra = [os.path.abspath(args.source)] if args.case == "program-only" else []
        CASES[args.case](os.path.abspath(args.build), args.id, args.version, work, *extra)
    except (AssertionError, subprocess.CalledProcessError, OSError, ET.ParseError) as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{args.case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
