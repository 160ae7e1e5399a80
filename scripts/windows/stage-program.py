#!/usr/bin/env python3
"""Gathers a Windows program into one folder as it is installed: the executable,
every DLL it needs found by walking the PE imports (objdump -p) of the program,
its plugins and each DLL taken, the plugins, and the data files. A DLL that is
neither in the search folders nor one of Windows' own fails the staging, so a
missing DLL stops the build here and never a user's start. Windows' own DLLs are
those Wine implements (its x86_64-windows folder) and the API sets
(api-ms-win-*, ext-ms-win-*), which the Windows loader resolves with no file.

Besides the folder it writes the installer's file lists for NSIS:
install_files.nsh (SetOutPath and File) and uninstall_files.nsh (Delete and
RMDir, deepest first), so the uninstaller removes exactly what was installed.

The staged programs and DLLs lose their debugging sections (--strip TOOL), as the
Debian packages' do.

    stage-program.py --objdump TOOL --strip TOOL --exe PROGRAM.exe --out FOLDER --lists FOLDER
        [--search DIR]... [--system DIR]... [--plugin SUBDIR=FILE.dll]...
        [--data SUBDIR=FILE]...

With --runtime BIN it stages nothing: it copies beside the programs of BIN (its
.exe files and BIN/platforms/*.dll) the DLLs they load that the search folders
hold, as the build folder's programs need to run under Wine; a DLL found nowhere
is taken for one of Windows' own.

    stage-program.py --objdump TOOL --runtime BIN [--search DIR]..."""
import argparse
import os
import re
import shutil
import subprocess
import sys

IMPORT = re.compile(r"^\s*DLL Name:\s*(\S+)\s*$", re.M)
API_SET = re.compile(r"^(api|ext)-ms-win-", re.I)


def imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return IMPORT.findall(out)


def index(folders):
    """Lower-case file name -> path, the first folder winning."""
    found = {}
    for folder in folders:
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                if name.lower().endswith(".dll"):
                    found.setdefault(name.lower(), os.path.join(folder, name))
    return found


def walk(objdump, roots, search, system):
    """The DLLs the roots need, transitively: name -> source path. Exits naming
    the file that imports a DLL found nowhere; with no `system` set, such a DLL
    is taken for Windows' own."""
    needed, queue, missing = {}, list(roots), []
    while queue:
        path = queue.pop()
        for name in imports(objdump, path):
            key = name.lower()
            if key in needed or (system and key in system) or API_SET.match(key):
                continue
            if key not in search:
                if system is None:
                    continue
                missing.append("%s (imported by %s)" % (name, os.path.basename(path)))
                continue
            needed[key] = search[key]
            queue.append(search[key])
    if missing:
        sys.exit("stage-program: DLLs found nowhere: " + ", ".join(sorted(set(missing))))
    return needed


def pairs(items):
    for item in items:
        subdir, _, path = item.partition("=")
        if not path:
            sys.exit("stage-program: expected SUBDIR=FILE, got %s" % item)
        yield subdir.strip("/"), path


def nsis_path(relative):
    return relative.replace("/", "\\")


def write_lists(folder, files):
    """files: paths relative to the staged folder, with "/" between parts."""
    by_dir = {}
    for relative in sorted(files):
        by_dir.setdefault(os.path.dirname(relative), []).append(relative)
    install = ["; Written by scripts/windows/stage-program.py: the program's files."]
    for subdir, names in sorted(by_dir.items()):
        install.append('SetOutPath "$INSTDIR%s"' % ("\\" + nsis_path(subdir) if subdir else ""))
        for relative in names:
            install.append('File "${STAGE_DIR}\\%s"' % nsis_path(relative))
    install.append('SetOutPath "$INSTDIR"')
    uninstall = ["; Written by scripts/windows/stage-program.py: the program's files, removed."]
    uninstall += ['Delete "$INSTDIR\\%s"' % nsis_path(relative) for relative in sorted(files)]
    dirs = set()
    for subdir in by_dir:
        while subdir:
            dirs.add(subdir)
            subdir = os.path.dirname(subdir)
    # Deepest first; RMDir without /r leaves a folder that holds anything else.
    uninstall += ['RMDir "$INSTDIR\\%s"' % nsis_path(d) for d in sorted(dirs, key=lambda d: (-d.count("/"), d))]
    os.makedirs(folder, exist_ok=True)
    for name, lines in (("install_files.nsh", install), ("uninstall_files.nsh", uninstall)):
        with open(os.path.join(folder, name), "w", encoding="utf-8-sig", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")


def copy_runtime(objdump, bin_dir, search):
    platforms = os.path.join(bin_dir, "platforms")
    roots = [os.path.join(bin_dir, n) for n in sorted(os.listdir(bin_dir)) if n.lower().endswith(".exe")]
    if os.path.isdir(platforms):
        roots += [os.path.join(platforms, n) for n in sorted(os.listdir(platforms)) if n.lower().endswith(".dll")]
    for source in walk(objdump, roots, search, None).values():
        target = os.path.join(bin_dir, os.path.basename(source))
        if not os.path.exists(target) or os.path.getmtime(target) < os.path.getmtime(source):
            shutil.copy2(source, target)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--runtime")
    parser.add_argument("--strip")
    parser.add_argument("--exe")
    parser.add_argument("--out")
    parser.add_argument("--lists")
    parser.add_argument("--search", action="append", default=[])
    parser.add_argument("--system", action="append", default=[])
    parser.add_argument("--plugin", action="append", default=[])
    parser.add_argument("--data", action="append", default=[])
    args = parser.parse_args()

    if args.runtime:
        copy_runtime(args.objdump, args.runtime, index(args.search))
        return
    if not (args.strip and args.exe and args.out and args.lists):
        parser.error("--strip, --exe, --out and --lists are needed to stage a program")

    system = set(index(args.system))
    if not system:
        sys.exit("stage-program: no Windows system DLLs in %s" % args.system)
    search = index(args.search)
    plugins = list(pairs(args.plugin))
    for _, path in plugins:
        if not os.path.isfile(path):
            sys.exit("stage-program: no plugin %s" % path)
    needed = walk(args.objdump, [args.exe] + [p for _, p in plugins], search, system)

    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    files = []

    def take(source, subdir=""):
        relative = os.path.join(subdir, os.path.basename(source)) if subdir else os.path.basename(source)
        os.makedirs(os.path.join(args.out, subdir), exist_ok=True)
        target = os.path.join(args.out, relative)
        shutil.copy2(source, target)
        if target.lower().endswith((".exe", ".dll")):
            subprocess.run([args.strip, "--strip-debug", target], check=True)
        files.append(relative)

    take(args.exe)
    for source in sorted(needed.values()):
        take(source)
    for subdir, source in plugins:
        take(source, subdir)
    for subdir, source in pairs(args.data):
        take(source, subdir)
    write_lists(args.lists, files)
    print("stage-program: %d files, DLLs: %s" % (len(files), " ".join(sorted(os.path.basename(p) for p in needed.values()))))


if __name__ == "__main__":
    main()
