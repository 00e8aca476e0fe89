"""The package brings the maker's repository with it: installed from a file, it leaves an apt
source (deb822, `Signed-By` the keyring it ships) pointing at the repository it was built for, and
`apt-get update && apt-get install --only-upgrade tolvane` then brings the next version from
there. A repository signed with another key brings nothing. Removing the package removes the
source and the keyring.

    test_package_upgrade.py OLD.deb NEW.deb KEYS

OLD.deb and NEW.deb: two builds of the same tree (the second with -DTOLVANE_VERSION=...), both
for the repository http://127.0.0.1:18083/apt/ and the keys that scripts/test-keys.sh made in
KEYS. As root: it installs the package with apt-get and removes it again. It runs in network and
process namespaces of its own, where the repository is served on the namespace's loopback.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

SOURCE = Path("/etc/apt/sources.list.d/kelvra-tolvane.sources")
KEYRING = Path("/usr/share/keyrings/kelvra-archive-keyring.gpg")
REPOSITORY = "http://127.0.0.1:18083/apt/"
LISTS = Path("/var/lib/apt/lists")
# Only the maker's source: the namespace reaches no other.
ONLY_THE_MAKERS = ["-o", f"Dir::Etc::SourceList={SOURCE}", "-o", "Dir::Etc::SourceParts=/nonexistent",
                   "-o", "APT::Get::List-Cleanup=0"]


def run(*command, cwd=None, check=True):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed:\n{result.stdout}\n{result.stderr}")
    return result


def apt_get(*arguments, check=True):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", *arguments], env=env,
                            capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"apt-get {' '.join(arguments)} failed:\n{result.stdout}\n{result.stderr}")
    return result


def installed_version():
    result = run("dpkg-query", "-W", "-f=${Status} ${Version}", "tolvane", check=False)
    return result.stdout.split()[-1] if result.stdout.startswith("install ok installed") else None


def publish(folder, packages, gnupg):
    """A flat apt repository of `packages` in `folder`, its Release signed with the key in `gnupg`."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for package in packages:
        shutil.copy2(package, folder)
    (folder / "Packages").write_text(run("apt-ftparchive", "packages", ".", cwd=folder).stdout)
    (folder / "Release").write_text(run("apt-ftparchive", "release", ".", cwd=folder).stdout)
    run("gpg", "--homedir", str(gnupg), "--batch", "--yes", "--clearsign", "-o", str(folder / "InRelease"),
        str(folder / "Release"))


def stranger_key(folder):
    gnupg = folder / "stranger-gnupg"
    gnupg.mkdir(mode=0o700)
    run("gpg", "--homedir", str(gnupg), "--batch", "--passphrase", "", "--quick-gen-key",
        "Somebody else <else@tolvane.invalid>", "ed25519", "sign", "never")
    return gnupg


def forget_lists():
    for path in LISTS.glob("127.0.0.1:18083_*"):
        path.unlink()


def scenario(old, new, keys, work):
    server = subprocess.Popen([sys.executable, "-m", "http.server", "18083", "--bind", "127.0.0.1",
                               "--directory", str(work)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen("http://127.0.0.1:18083/", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        # Both versions in a repository that somebody else signed: nothing comes from it.
        publish(work / "apt", [old, new], stranger_key(work))
        apt_get("install", str(Path(old).resolve()))
        old_version = installed_version()
        assert old_version, "the older package is not installed"
        source = SOURCE.read_text()
        assert f"URIs: {REPOSITORY}" in source and f"Signed-By: {KEYRING}" in source, source
        assert "Types: deb" in source, source
        assert KEYRING.read_bytes() == (keys / "archive-keyring.gpg").read_bytes(), "the keyring is not the maker's"
        conffiles = Path("/var/lib/dpkg/info/tolvane.conffiles")
        assert not conffiles.exists() or str(SOURCE) not in conffiles.read_text(), "the source would outlive removal"

        refused = apt_get("update", *ONLY_THE_MAKERS, check=False)
        assert "NO_PUBKEY" in refused.stdout + refused.stderr or refused.returncode != 0, refused.stdout
        apt_get("install", "--only-upgrade", "tolvane", *ONLY_THE_MAKERS)
        assert installed_version() == old_version, "a repository signed with another key brought a version"

        # Signed with the maker's key: the next version comes with the system's update.
        publish(work / "apt", [old, new], keys / "gnupg")
        apt_get("update", *ONLY_THE_MAKERS)
        apt_get("install", "--only-upgrade", "tolvane", *ONLY_THE_MAKERS)
        new_version = installed_version()
        assert new_version and new_version != old_version, f"still {new_version} after the upgrade"
        assert run("dpkg", "--compare-versions", new_version, "gt", old_version, check=False).returncode == 0
        assert SOURCE.exists() and KEYRING.exists(), "the upgrade lost the source"

        apt_get("remove", "tolvane")
        assert not SOURCE.exists(), "removing the package left the apt source"
        assert not KEYRING.exists(), "removing the package left the keyring"
    finally:
        server.terminate()
        server.wait(timeout=5)
        if installed_version():
            apt_get("remove", "tolvane", check=False)
        forget_lists()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get("TOLVANE_E2E_NAMESPACE") != "upgrade":
        os.execvpe("unshare", ["unshare", "--net", "--pid", "--fork", "--kill-child", "--mount-proc",
                               sys.executable] + sys.argv, dict(os.environ, TOLVANE_E2E_NAMESPACE="upgrade"))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = Path(tempfile.mkdtemp(prefix="tolvane-e2e-apt-"))
    os.chmod(work, 0o755)
    try:
        scenario(sys.argv[1], sys.argv[2], Path(sys.argv[3]).resolve(), work)
        print("PASS the_next_version_comes_from_the_makers_repository")
        return 0
    except AssertionError as error:
        print(f"FAIL the_next_version_comes_from_the_makers_repository: {error}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
