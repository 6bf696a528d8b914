"""The root for 32-bit and ARM programs comes from where the machine's apt takes its packages."""

import functools
import hashlib
import http.server
import os
import re
import stat
import subprocess
import threading

import pytest
from support.shell import ROOT

PACKAGES = b"Package: a\nVersion: 1\nArchitecture: all\nFilename: a.deb\nSize: 1\n\n"
# What else of this machine's settings would reach apt.
OUTSIDE = ("http_proxy", "https_proxy", "all_proxy", "VANDEL_MIRROR")
NOT_TOLD = (
    "run32: this machine's apt has no Debian mirror with bookworm: name one in VANDEL_MIRROR\n"
)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        pass


@pytest.fixture(name="archive")
def fixture_archive(tmp_path):
    """A server with archives below it: (its address, a function that adds an archive)."""
    served = tmp_path / "served"
    served.mkdir()
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=served)
    )
    thread = threading.Thread(target=server.serve_forever)
    thread.start()

    def add(name, suite="bookworm", codename="bookworm", origin="Debian"):
        place = served / name / "dists" / suite
        (place / "main" / "binary-amd64").mkdir(parents=True)
        (place / "main" / "binary-amd64" / "Packages").write_bytes(PACKAGES)
        checksum = hashlib.sha256(PACKAGES).hexdigest()
        (place / "Release").write_text(
            f"Origin: {origin}\nSuite: {suite}\nCodename: {codename}\nComponents: main\n"
            "Architectures: amd64\nDate: Sat, 01 Jan 2022 00:00:00 UTC\n"
            f"SHA256:\n {checksum} {len(PACKAGES)} main/binary-amd64/Packages\n"
        )

    yield f"http://127.0.0.1:{server.server_port}", add
    server.shutdown()
    thread.join()
    server.server_close()


@pytest.fixture(name="mirror")
def fixture_mirror(tmp_path):
    """Asks for the mirror on a machine whose apt has these sources and no lists yet."""
    for name in ("parts", "settings", "lists/partial", "cache/archives/partial"):
        (tmp_path / name).mkdir(parents=True)
    (tmp_path / "apt.conf").write_text(
        f'Dir::Etc::SourceList "{tmp_path}/sources.list";\n'
        f'Dir::Etc::SourceParts "{tmp_path}/parts";\n'
        f'Dir::Etc::Parts "{tmp_path}/settings";\n'
        f'Dir::Etc::Main "{tmp_path}/none";\n'
        f'Dir::State::Lists "{tmp_path}/lists";\n'
        f'Dir::Cache "{tmp_path}/cache";\n'
        'APT::Architecture "amd64";\nAPT::Architectures { "amd64"; };\n'
        'APT::Sandbox::User "root";\nAcquire::http::Proxy "DIRECT";\n'
    )

    def ask(sources="", parts=(), call="mirror", **more):
        (tmp_path / "sources.list").write_text(sources)
        for name, text in parts:
            (tmp_path / "parts" / name).write_text(text)
        environment = {name: value for name, value in os.environ.items() if name not in OUTSIDE}
        environment.update(APT_CONFIG=str(tmp_path / "apt.conf"), **more)
        script = os.path.join(ROOT, "tests", "debian_root.sh")
        command = ["bash", "-euo", "pipefail", "-c", f'. "$1"; {call}', "run32", script]
        return subprocess.run(
            command, env=environment, check=False, capture_output=True, text=True, timeout=120
        )

    return ask


def the_address(result):
    assert (result.returncode, result.stderr) == (0, "")
    return result.stdout.removesuffix("\n")


def test_a_line_of_the_list(archive, mirror):
    base, add = archive
    add("debian")
    result = mirror(
        f"# deb {base}/comment bookworm main\n"
        f"deb [trusted=yes arch=amd64] {base}/debian bookworm main\n"
    )
    assert the_address(result) == f"{base}/debian"


def test_a_paragraph_of_a_file_of_sources(archive, mirror):
    base, add = archive
    add("debian")
    add("debian", "bookworm-updates", "bookworm-updates")
    add("switched-off")
    result = mirror(
        parts=[
            (
                "debian.sources",
                f"Types: deb\nURIs: {base}/switched-off\nSuites: bookworm\nComponents: main\n"
                "Trusted: yes\nEnabled: no\n\n"
                "# a comment\nTypes: deb\n"
                f"URIs:\n {base}/debian\nSuites: bookworm-updates bookworm\nComponents: main\n"
                "Trusted: yes\n",
            ),
            ("old.sources.disabled", f"Types: deb\nURIs: {base}/switched-off\n"),
        ]
    )
    assert the_address(result) == f"{base}/debian"


def test_a_suite_that_stands_for_this_one(archive, mirror):
    base, add = archive
    add("debian", "oldstable")
    result = mirror(f"deb [trusted=yes] {base}/debian oldstable main\n")
    assert the_address(result) == f"{base}/debian"


def test_what_others_publish_for_this_suite_is_no_mirror(archive, mirror):
    base, add = archive
    add("vendor", origin="Vendor")
    add("debian")
    result = mirror(
        f"deb [trusted=yes] {base}/vendor bookworm main\n"
        f"deb [trusted=yes] {base}/debian bookworm main\n"
    )
    assert the_address(result) == f"{base}/debian"


def test_what_only_apt_can_read_is_no_mirror(archive, mirror, tmp_path):
    base, add = archive
    add("debian")
    result = mirror(
        f"deb [trusted=yes] file:{tmp_path}/served/debian bookworm main\n"
        f"deb [trusted=yes] {base}/debian bookworm main\n"
    )
    assert the_address(result) == f"{base}/debian"


def test_the_variable_comes_first(archive, mirror):
    base, add = archive
    add("debian")
    result = mirror(
        f"deb [trusted=yes] {base}/debian bookworm main\n", VANDEL_MIRROR="http://example/debian"
    )
    assert the_address(result) == "http://example/debian"


@pytest.mark.parametrize("codename", ["trixie", "bookworm-updates"])
def test_where_there_is_none_it_has_to_be_told(archive, mirror, codename):
    base, add = archive
    add("debian", codename, codename)
    result = mirror(f"deb [trusted=yes] {base}/debian {codename} main\n")
    assert (result.returncode, result.stdout, result.stderr) == (1, "", NOT_TOLD)


def test_a_machine_without_sources_has_to_be_told(mirror):
    result = mirror()
    assert (result.returncode, result.stdout, result.stderr) == (1, "", NOT_TOLD)


def test_nobody_else_can_read_the_password_of_a_proxy(mirror, tmp_path):
    """The settings of the machine's apt may be kept from others, and those of a root are not."""
    proxy = "http://user:secret@127.0.0.1:9/"
    programs = {
        "bin/debootstrap": 'printf "%s\\n" "$http_proxy" >"$root_place/told"\n'
        'mkdir -p "$root_place"/root.new/etc/{apt/apt.conf.d,dpkg/dpkg.cfg.d}\n',
        "bin/env": "exit 1\n",  # whose arguments all can read
        ".ci/install": "",
    }
    for name, text in programs.items():
        program = tmp_path / name
        program.parent.mkdir(exist_ok=True)
        program.write_text(f"#!/bin/bash\n{text}")
        program.chmod(0o755)
    with open(tmp_path / "apt.conf", "a", encoding="utf-8") as settings:
        settings.write(f'Acquire::http::Proxy "{proxy}";\n')
    place = tmp_path / "place"
    result = mirror(
        call="umask 022; make_root", VANDEL_MIRROR="http://mirror/", source_tree=str(tmp_path),
        PATH=f"{tmp_path}/bin:{os.environ['PATH']}", root_place=str(place), root_for="",
        root_architecture="amd64",
    )  # fmt: skip
    assert result.returncode == 0, result
    assert (place / "told").read_text() == f"{proxy}\n"
    copied = place / "root" / "etc" / "apt" / "apt.conf.d" / "90vandel"
    assert f'Acquire::http::Proxy "{proxy}";\n' in copied.read_text()
    assert stat.S_IMODE(copied.stat().st_mode) == 0o600


def test_packages_are_built_where_nobody_else_may_write():
    """Others reach what a root has on the disk. A script has a /tmp of its own there, but no
    other directory that is everybody's."""
    with open(os.path.join(ROOT, "packaging", "build"), encoding="utf-8") as script:
        assert not re.search(r"/var/tmp|/dev/shm|/run/lock", script.read())
