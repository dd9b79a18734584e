// Which interpreter a version's command starts and what of the user's home
// it needs, against fake homes as pyenv, venv, conda, nvm and SDKMAN leave
// them; and against this machine's own pyenv where it has one.
#include "sandbox/Interpreters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "sandbox/Run.h"

namespace fs = std::filesystem;

namespace {

bool within(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Whether a path can be seen inside the sandbox: the system's folders, what
// is shown, the links made, and the folders made to hold them.
bool seenInside(const fs::path& location, const Resolved& resolved) {
    for (const char* const system : {"/usr", "/bin", "/lib", "/lib64", "/etc", "/opt"}) {
        if (within(location, system)) {
            return true;
        }
    }
    for (const std::string& shown : resolved.shown) {
        if (within(location, shown) || within(shown, location)) {
            return true;
        }
    }
    return std::any_of(resolved.links.begin(), resolved.links.end(),
                       [&](const SymbolicLink& link) { return within(link.path, location); });
}

// Where a path leads inside the sandbox, following only the links seen there.
std::optional<fs::path> leadsInside(const fs::path& path, const Resolved& resolved) {
    const fs::path relative = path.relative_path();
    std::vector<fs::path> pending(relative.begin(), relative.end());
    std::reverse(pending.begin(), pending.end());
    fs::path reached = "/";
    for (int links = 0; !pending.empty() && links < 40;) {
        const fs::path next = reached / pending.back();
        pending.pop_back();
        if (!seenInside(next, resolved) || !fs::exists(fs::symlink_status(next))) {
            return std::nullopt;
        }
        if (!fs::is_symlink(fs::symlink_status(next))) {
            reached = next.lexically_normal();
            continue;
        }
        const fs::path target = fs::read_symlink(next);
        reached = target.is_absolute() ? fs::path("/") : reached;
        const fs::path names = target.relative_path();
        pending.insert(pending.end(), std::make_reverse_iterator(names.end()),
                       std::make_reverse_iterator(names.begin()));
        ++links;
    }
    return pending.empty() ? std::optional<fs::path>(reached) : std::nullopt;
}

// What PATH inside the sandbox finds for a name, to its last link.
std::string foundInside(const Resolved& resolved, const std::string& name) {
    std::stringstream folders(resolved.path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::optional<fs::path> file = leadsInside(fs::path(folder) / name, resolved);
        if (file && fs::is_regular_file(*file)) {
            return file->string();
        }
    }
    return "";
}

class Interpreters : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "interpreters.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = fs::canonical(pattern);
        home = root / "home/prof";
        node = home / ".nvm/versions/node/v20.11.0";
        java = home / ".sdkman/candidates/java/17.0.9-tem";
        makePyenv();
        write("venv/pyvenv.cfg", "home = " + pyenv("3.11.7/bin").string() + "\nversion = 3.11.7\n");
        link("venv/bin/python3", pyenv("3.11.7/bin/python3.11"));
        write("venv/lib/python3.11/site-packages/heatlib.py", "");
        binary(".nvm/versions/node/v20.11.0/bin/node");
        binary(".sdkman/candidates/java/17.0.9-tem/bin/java");
        binary(".sdkman/candidates/java/17.0.9-tem/bin/javac");
        link(".sdkman/candidates/java/current", home / ".sdkman/candidates/java/17.0.9-tem");
        binary("miniconda3/bin/python3.11");
        link("miniconda3/bin/python3", "python3.11");
        binary("miniconda3/envs/x/bin/python3");
        write(".local/bin/heattool", "#!" + (home / "venv/bin/python3").string() + "\n", 0755);
        write(".ssh/id_ed25519", "key");
        write(".config/git/credentials", "token");
        write("notes.txt", "grades", 0755);
        fs::create_directories(root / "course/week1");
        fs::create_directories(root / "class/jon");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path pyenv(const std::string& version) const { return home / ".pyenv/versions" / version; }

    void makePyenv() {
        write(".pyenv/libexec/pyenv", "#!/bin/sh\n", 0755);
        write(".pyenv/plugins/pyenv-virtualenv/shims/activate", "#!/bin/sh\n", 0755);
        for (const char* const shim : {"python3", "python"}) {
            write(std::string(".pyenv/shims/") + shim,
                  "#!/usr/bin/env bash\nexport PYENV_ROOT=\"" + (home / ".pyenv").string() +
                      "\"\nexec \"" + (home / ".pyenv/libexec/pyenv").string() +
                      "\" exec \"$program\" \"$@\"\n",
                  0755);
        }
        binary(".pyenv/versions/3.11.7/bin/python3.11");
        link(".pyenv/versions/3.11.7/bin/python3", "python3.11");
        link(".pyenv/versions/3.11.7/bin/python", "python3.11");
        binary(".pyenv/versions/3.10.13/bin/python3");
        write(".pyenv/version", "3.11.7\n");
    }

    // An interpreter's program: nothing here runs it, so it need not be one.
    void binary(const fs::path& path) { write(path, "ELF", 0755); }
    // A file of the home, or anywhere when the path is absolute.
    void write(const fs::path& path, const std::string& text, int mode = 0644) {
        const fs::path file = home / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        fs::permissions(file, static_cast<fs::perms>(mode));
    }
    void link(const fs::path& path, const fs::path& target) {
        fs::create_directories((home / path).parent_path());
        fs::create_symlink(target, home / path);
    }

    Host host() const {
        Host host;
        host.path = (home / ".pyenv/plugins/pyenv-virtualenv/shims").string() + ":" +
                    (home / ".pyenv/shims").string() + ":" +
                    (home / ".nvm/versions/node/v20.11.0/bin").string() + ":" +
                    (home / ".sdkman/candidates/java/current/bin").string() + ":" +
                    (home / ".local/bin").string() + ":" + (home / ".cargo/bin").string() +
                    ":/usr/bin:/bin";
        host.home = home.string();
        host.workingFolder = (root / "course").string();
        return host;
    }

    // Every shown path is a part of one of the expected installations (its
    // bin, lib, pyvenv.cfg...) or an expected file, and nothing of the keys
    // and settings is.
    void expectShownOnly(const Resolved& resolved, std::vector<fs::path> expected) {
        std::vector<std::string> wanted, installations;
        for (const fs::path& path : expected) {
            wanted.push_back(path.string());
        }
        for (const std::string& shown : resolved.shown) {
            const fs::path path = shown;
            const bool part = std::set<std::string>{"bin",        "lib",  "include", "share",
                                                    "pyvenv.cfg", "conf", "jmods"}
                                  .count(path.filename().string()) > 0;
            installations.push_back(part ? path.parent_path().string() : shown);
        }
        for (std::vector<std::string>* paths : {&wanted, &installations}) {
            std::sort(paths->begin(), paths->end());
            paths->erase(std::unique(paths->begin(), paths->end()), paths->end());
        }
        EXPECT_EQ(installations, wanted);
    }

    fs::path root, home;
    fs::path node, java;  // the installations of node, and of java and javac
};

const std::vector<std::string> PYTHON_RUN = {"python3", "heat.py"};

TEST_F(Interpreters, APyenvShimRunsTheVersionPyenvWouldChoose) {
    write(root / "course/.python-version", "3.10\n");  // the latest 3.10 installed
    write(root / "class/jon/.python-version", "3.10.13\n");
    // pyenv-virtualenv's env, named by a link in versions/.
    write(".pyenv/versions/3.11.7/envs/heat/pyvenv.cfg", "home = " + pyenv("3.11.7/bin").string());
    link(".pyenv/versions/3.11.7/envs/heat/bin/python3", pyenv("3.11.7/bin/python3.11"));
    link(".pyenv/versions/heat", pyenv("3.11.7/envs/heat"));
    const struct {
        const char* what;
        std::string pyenvVersion, workingFolder, runs;
        std::vector<std::string> shown;
    } cases[] = {
        {"the global version", "", root.string(), "3.11.7", {"3.11.7"}},
        {"PYENV_VERSION first", "3.11.7", root / "course", "3.11.7", {"3.11.7"}},
        {"the instructor's folder, upward", "", root / "course/week1", "3.10.13", {"3.10.13"}},
        {"never the version's own folder", "", root / "class", "3.11.7", {"3.11.7"}},
        {"a pyenv-virtualenv env", "heat", root.string(), "heat", {"3.11.7", "3.11.7/envs/heat"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Host host = this->host();
        host.pyenvVersion = each.pyenvVersion;
        host.workingFolder = each.workingFolder;
        host.versionFiles = (root / "class/jon").string();
        const Resolved resolved = resolve(PYTHON_RUN, host);
        const fs::path python = pyenv(each.runs) / "bin/python3";
        EXPECT_EQ(resolved.command, (std::vector<std::string>{python.string(), "heat.py"}));
        EXPECT_EQ(resolved.problem, "");
        std::vector<fs::path> installations = {node, java};
        for (const std::string& version : each.shown) {
            installations.push_back(pyenv(version));
        }
        expectShownOnly(resolved, installations);
        EXPECT_EQ(foundInside(resolved, "python3"), fs::canonical(python).string());
        EXPECT_EQ(leadsInside(python, resolved).value_or(""), fs::canonical(python));
        EXPECT_EQ(resolved.path.find("shims"), std::string::npos) << resolved.path;
    }
}

// Whatever the command, python3, python, node, java and javac inside are
// the instructor's, and only their installations are shown.
TEST_F(Interpreters, ShowsOnlyTheInstallationsOfTheInterpretersOnPath) {
    const fs::path sdkman = home / ".sdkman/candidates/java";
    const Resolved resolved = resolve({"make", "run"}, host());
    expectShownOnly(resolved, {pyenv("3.11.7"), node, java});
    EXPECT_EQ(resolved.links,
              (std::vector<SymbolicLink>{{(sdkman / "current").string(), java.string()}}));
    EXPECT_EQ(resolved.path, pyenv("3.11.7/bin").string() + ":" + (node / "bin").string() + ":" +
                                 (sdkman / "current/bin").string() + ":/usr/bin:/bin");
    for (const auto& [name, file] : {std::pair{"python3", pyenv("3.11.7/bin/python3.11")},
                                     {"python", pyenv("3.11.7/bin/python3.11")},
                                     {"node", node / "bin/node"},
                                     {"java", java / "bin/java"},
                                     {"javac", java / "bin/javac"}}) {
        EXPECT_EQ(foundInside(resolved, name), file.string()) << name;
    }
}

TEST_F(Interpreters, AVenvIsShownWithItsBaseByPathByShebangAndFromLocalBin) {
    write(root / "class/jon/heat.py", "#!" + (home / "venv/bin/python3").string() + "\n", 0755);
    write(root / "class/jon/env.py", "#!/usr/bin/env -S python3 -u\n", 0755);
    Host host = this->host();
    host.versionFiles = (root / "class/jon").string();
    const struct {
        std::vector<std::string> command;
        std::vector<fs::path> shown;
    } cases[] = {
        {{(home / "venv/bin/python3").string(), "heat.py"},
         {pyenv("3.11.7"), home / "venv", node, java}},
        {{(home / ".local/bin/heattool").string()},
         {pyenv("3.11.7"), home / "venv", home / ".local/bin/heattool", node, java}},
        {{"heattool"}, {pyenv("3.11.7"), home / "venv", home / ".local/bin/heattool", node, java}},
        {{(root / "class/jon/heat.py").string()}, {pyenv("3.11.7"), home / "venv", node, java}},
        {{(root / "class/jon/env.py").string()}, {pyenv("3.11.7"), node, java}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.command[0]);
        const Resolved resolved = resolve(each.command, host);
        EXPECT_EQ(resolved.command, each.command);
        EXPECT_EQ(resolved.problem, "");
        expectShownOnly(resolved, each.shown);
    }
    // heattool is found by name inside as it is outside.
    const Resolved byName = resolve({"heattool"}, host);
    EXPECT_EQ(foundInside(byName, "heattool"), (home / ".local/bin/heattool").string());
}

TEST_F(Interpreters, AnInstallationShowsItsOwnPartsAndNothingAUserKeptBesideThem) {
    write("venv/pip.conf", "[global]\nindex-url = https://grader:token@example.edu/simple\n");
    write("venv/notes.txt", "grades");
    write(".pyenv/versions/3.11.7/notes.txt", "grades");
    Host given = host();
    given.path = (home / "venv/bin").string() + ":/usr/bin:/bin";
    const Resolved resolved = resolve(PYTHON_RUN, given);
    EXPECT_EQ(resolved.problem, "");
    std::vector<std::string> expected = {(home / "venv/bin").string(), (home / "venv/lib").string(),
                                         (home / "venv/pyvenv.cfg").string(),
                                         (pyenv("3.11.7") / "bin").string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(resolved.shown, expected);
}

TEST_F(Interpreters, CondaEnvsAndSdkmanShowTheirOwnFolderAndJavaHome) {
    const fs::path sdkman = home / ".sdkman/candidates/java";
    Host host = this->host();
    host.path = "/usr/bin:/bin";
    host.javaHome = (sdkman / "current").string();
    Resolved resolved = resolve({(home / "miniconda3/envs/x/bin/python3").string()}, host);
    expectShownOnly(resolved, {home / "miniconda3/envs/x", java});
    resolved = resolve({(home / "miniconda3/bin/python3").string()}, host);
    expectShownOnly(resolved, {home / "miniconda3", java});

    resolved = resolve({(sdkman / "current/bin/java").string(), "Heat"}, host);
    expectShownOnly(resolved, {java});
    EXPECT_EQ(resolved.environment,
              (std::vector<std::pair<std::string, std::string>>{{"JAVA_HOME", host.javaHome}}));
    EXPECT_EQ(leadsInside(resolved.command[0], resolved).value_or(""), java / "bin/java");
}

TEST_F(Interpreters, SaysWhyWhatCannotBeShownAndShowsNothingMoreForIt) {
    binary(".local/share/uv/python/cpython-3.12/bin/python3.12");
    link(".local/bin/python3.12", home / ".local/share/uv/python/cpython-3.12/bin/python3.12");
    write(root / "class/jon/sly.py", "#!" + (home / "notes.txt").string() + "\n", 0755);
    Host host = this->host();
    host.versionFiles = (root / "class/jon").string();

    Host missing = host;
    missing.pyenvVersion = "3.12.4";
    Resolved resolved = resolve(PYTHON_RUN, missing);
    EXPECT_EQ(resolved.problem,
              "pyenv's version 3.12.4, chosen by PYENV_VERSION, is not installed in " +
                  (home / ".pyenv/versions").string() +
                  ": install it with pyenv install, or choose an installed version");
    expectShownOnly(resolved, {node, java});

    resolved = resolve({"python3.12"}, host);
    EXPECT_EQ(
        resolved.problem.find(
            (home / ".local/share/uv/python/cpython-3.12/bin/python3.12").string() +
            " cannot be shown to versions, as it lies in " + (home / ".local/share").string()),
        0u)
        << resolved.problem;

    resolved = resolve({(root / "class/jon/sly.py").string()}, host);
    EXPECT_NE(resolved.problem.find("names " + (home / "notes.txt").string() +
                                    ", which is not an interpreter"),
              std::string::npos)
        << resolved.problem;
    expectShownOnly(resolved, {pyenv("3.11.7"), node, java});

    // A version's name that would lead out of $PYENV_ROOT/versions is passed
    // over, as pyenv passes it: the system's python3 runs.
    write(root / "course/.python-version", "../../etc\n..\n");
    binary("etc/bin/python3");  // where ../../etc would lead
    resolved = resolve(PYTHON_RUN, host);
    EXPECT_EQ(resolved.problem, "");
    EXPECT_EQ(resolved.command[0].rfind(home.string(), 0), std::string::npos);
    expectShownOnly(resolved, {node, java});
}

TEST_F(Interpreters, AFileOfTheHomeFolderItselfIsShownAlone) {
    binary("bin/tool");
    Host host = this->host();
    host.path = "/usr/bin:/bin";
    expectShownOnly(resolve({(home / "bin/tool").string()}, host), {home / "bin/tool"});
}

// This machine's own pyenv, where it has one that this user can read.
TEST(InterpretersOnThisMachine, APyenvShimRunsTheGlobalVersionWhichStarts) {
    const fs::path pyenvRoot = "/root/.pyenv";
    std::ifstream global(pyenvRoot / "version");
    std::string version;
    if (access((pyenvRoot / "shims/python3").c_str(), X_OK) != 0 || !(global >> version)) {
        GTEST_SKIP() << "no pyenv of this user's in /root/.pyenv";
    }
    Host host;
    host.path = (pyenvRoot / "shims").string() + ":/usr/bin:/bin";
    host.home = "/root";
    host.workingFolder = "/";
    const Resolved resolved = resolve({"python3"}, host);
    const fs::path prefix = pyenvRoot / "versions" / version;
    EXPECT_EQ(resolved.command, std::vector<std::string>{(prefix / "bin/python3").string()});
    for (const std::string& shown : resolved.shown) {
        EXPECT_EQ(fs::path(shown).parent_path(), prefix) << shown;
    }
    EXPECT_NE(std::find(resolved.shown.begin(), resolved.shown.end(), (prefix / "lib").string()),
              resolved.shown.end());
    EXPECT_EQ(resolved.problem, "");

    std::string printed;
    LocalRunner runner;
    RunRequest request;
    request.argv = {resolved.command[0], "-c", "import sys; print(sys.prefix)"};
    const RunResult ran = runPiped(runner, request, "", 30, &printed, 4096);
    EXPECT_TRUE(ran.endedWell()) << ran.describe(30);
    EXPECT_EQ(printed, prefix.string() + "\n");
}

}  // namespace
