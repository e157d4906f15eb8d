// PINs and a container password typed through the real main window leave no
// copy in the process once their dialogs have closed: a new Admin PIN on the
// change page, a new User and Admin PIN on the format page and a PKCS#12
// container's password on the import password page. A core of the running
// test (gcore) is searched for the UTF-8 and the UTF-16 form of each.
//
// The test itself never holds one of them whole before the core is written:
// each is the decimal digits of a number, typed a key at a time, and the
// password file for the openssl CLI is written a byte at a time. The PINs the
// dialogs log in with (the demo tokens' known PINs) are not searched for.
// The backend keeps the PIN of a token's last login by design (after a format
// that is the new Admin PIN): the tokens are logged out before the core is
// written, so that copy is wiped too and every copy found is a fault.
#include "backend/backend_interface.h"
#include "frontend/app/change_pin_dialog.h"
#include "frontend/app/format_token_dialog.h"
#include "frontend/app/import_cert_dialog.h"
#include "frontend/primitives/change_pin_page.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/format_token_page.h"
#include "frontend/primitives/import_password_page.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/pin_settings.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/app/object_dialogs_test_support.h"
#include "tests/frontend/support/main_window_fixture.h"
#include "tests/support/child_process.h"

#include <QPointer>
#include <QTest>

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace MainWindowTest;
using Backend::UserType;
using Backend::Types::tid_t;

// A secret as the test knows it: the number whose digits are typed.
struct Secret {
    const char* what;
    std::uint64_t digits;
};

constexpr Secret kNewAdminPin{"the new Admin PIN of the change page", 40738215};
constexpr Secret kFormatUserPin{"the User PIN of the format page", 61940372};
constexpr Secret kFormatAdminPin{"the Admin PIN of the format page", 83057149};
constexpr Secret kContainerPassword{"the PKCS#12 container's password", 2951608374};

// The secret's characters, most significant digit first, one at a time.
void forEachCharacter(const Secret& secret, const std::function<void(char)>& use)
{
    std::uint64_t scale = 1;
    while (secret.digits / scale >= 10) scale *= 10;
    for (; scale != 0; scale /= 10) use(static_cast<char>('0' + secret.digits / scale % 10));
}

void typeSecret(Primitives::PinEdit* field, const Secret& secret)
{
    ASSERT_NE(field, nullptr);
    forEachCharacter(secret, [field](char c) { QTest::keyClick(field, c); });
}

// The forms a copy may take in memory: UTF-8 and UTF-16 (little-endian).
std::vector<std::string> encodingsOf(const Secret& secret)
{
    std::string utf8, utf16;
    forEachCharacter(secret, [&](char c) {
        utf8 += c;
        utf16 += c;
        utf16 += '\0';
    });
    return {utf8, utf16};
}

// A core file mapped for reading, with where each of its bytes lay in the process.
class Core {
public:
    explicit Core(const std::string& path)
    {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) return;
        size = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) bytes = static_cast<const char*>(mapped);
    }
    ~Core()
    {
        if (bytes != nullptr) ::munmap(const_cast<char*>(bytes), size);
        if (fd >= 0) ::close(fd);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    bool valid() const { return bytes != nullptr && size > sizeof(Elf64_Ehdr); }

    // The process addresses at which `needle` lies in the dumped memory.
    std::vector<std::uint64_t> addressesOf(const std::string& needle) const
    {
        std::vector<std::uint64_t> found;
        const std::string_view all(bytes, size);
        const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(bytes);
        for (int i = 0; i < header.e_phnum; ++i) {
            const auto& segment =
                *reinterpret_cast<const Elf64_Phdr*>(bytes + header.e_phoff + std::size_t(i) * header.e_phentsize);
            if (segment.p_type != PT_LOAD || segment.p_filesz == 0 || segment.p_offset + segment.p_filesz > size)
                continue;
            const std::string_view memory = all.substr(segment.p_offset, segment.p_filesz);
            for (auto at = memory.find(needle); at != std::string_view::npos; at = memory.find(needle, at + 1))
                found.push_back(segment.p_vaddr + at);
        }
        return found;
    }

private:
    int fd = -1;
    const char* bytes = nullptr;
    std::size_t size = 0;
};

// The line of /proc/self/maps that holds the address, for the failure message.
std::string mappingOf(std::uint64_t address)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uint64_t from = 0, to = 0;
        char dash = 0;
        std::istringstream(line) >> std::hex >> from >> dash >> to;
        if (address >= from && address < to) return line;
    }
    return "(unmapped)";
}

class PinCopies : public MainWindowFixture {
protected:
    template <typename D>
    D* host(D* dialog, tid_t token)
    {
        window().showDialog(dialog, token);
        settle();
        return dialog;
    }

    // Closes the result page; the window lets the dialog go.
    void closeResult(Primitives::Dialog* dialog)
    {
        const QPointer<Primitives::Dialog> watched = dialog;
        Primitives::StatusDialogPage* status = object_dialogs_test::shownStatus(*dialog);
        ASSERT_NE(status, nullptr);
        click(object_dialogs_test::buttonNamed(*status, "Close"));
        EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
    }

    // A PKCS#12 file with a new key and certificate, protected with the secret.
    std::filesystem::path containerProtectedWith(const Secret& password)
    {
        const std::filesystem::path folder = home();
        const auto key = folder / "copies.key", cert = folder / "copies.pem", pass = folder / "copies.pass",
                   p12 = folder / "copies.p12";
        interface_test::shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 "
                              "-subj '/CN=Copies Check' -keyout '" + key.string() + "' -out '" + cert.string() + "'");
        const int fd = ::open(pass.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        forEachCharacter(password, [fd](char c) { EXPECT_EQ(::write(fd, &c, 1), 1); });
        ::close(fd);
        interface_test::shell("openssl pkcs12 -export -in '" + cert.string() + "' -inkey '" + key.string() +
                              "' -passout 'file:" + pass.string() + "' -out '" + p12.string() + "'");
        std::filesystem::remove(pass);
        return p12;
    }

    void changeAdminPin(tid_t token)
    {
        auto* dialog = host(new ChangePinDialog(token, UserType::Admin), token);
        Primitives::ChangePinPage* page = dialog->changePage();
        ASSERT_NE(page, nullptr);
        QTest::keyClicks(page->pinField(Primitives::ChangePinPage::CurrentPin)->pinEdit(), interface_test::kAdminPin);
        typeSecret(page->pinField(Primitives::ChangePinPage::NewPin)->pinEdit(), kNewAdminPin);
        typeSecret(page->pinField(Primitives::ChangePinPage::Confirmation)->pinEdit(), kNewAdminPin);
        ASSERT_TRUE(page->changeButton()->isEnabled());
        click(page->changeButton());
        EXPECT_EQ(object_dialogs_test::waitForResult(*dialog).text, "PIN code changed successfully");
        closeResult(dialog);
    }

    void format(tid_t token)
    {
        auto* dialog = host(new FormatTokenDialog(token, true), token);
        object_dialogs_test::enterPin(*dialog, interface_test::kAdminPin);
        ASSERT_TRUE(waitUntil([&] { return dialog->formatPage() != nullptr && dialog->overlay() == nullptr; }));
        Primitives::FormatTokenPage* page = dialog->formatPage();
        const std::pair<Primitives::PinSettings*, Secret> blocks[] = {{page->userBlock(), kFormatUserPin},
                                                                      {page->adminBlock(), kFormatAdminPin}};
        for (const auto& [block, secret] : blocks) {
            block->defaultSwitch()->setChecked(false);
            typeSecret(block->newPinField()->pinEdit(), secret);
            typeSecret(block->confirmField()->pinEdit(), secret);
        }
        ASSERT_TRUE(page->formatButton()->isEnabled());
        click(page->formatButton());
        EXPECT_EQ(object_dialogs_test::waitForResult(*dialog).text, "Formatting completed successfully");
        closeResult(dialog);
    }

    void importContainer(tid_t token, const std::filesystem::path& container)
    {
        auto* dialog = host(new ImportCertDialog(token), token);
        object_dialogs_test::chooseFile(*dialog, container);
        click(dialog->importButton());
        Primitives::ImportPasswordPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (page = dynamic_cast<Primitives::ImportPasswordPage*>(dialog->currentPage())) != nullptr;
        }));
        typeSecret(page->passwordField(), kContainerPassword);
        click(object_dialogs_test::buttonNamed(*page, "Continue"));
        object_dialogs_test::enterPin(*dialog, interface_test::kUserPin);
        EXPECT_EQ(object_dialogs_test::waitForResult(*dialog).text, "Object was successfully imported");
        closeResult(dialog);
    }
};

TEST_F(PinCopies, NoTypedSecretIsLeftInACoreOfTheProcess)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory is terabytes of reserved mappings: gcore
    // reads them page by page, which makes them resident until the machine
    // runs out of memory. The plain build's run searches the core.
    GTEST_SKIP() << "no core of a process under a sanitizer";
#endif
    const std::filesystem::path container = containerProtectedWith(kContainerPassword);

    selectToken("Flash Key");
    const tid_t flash = tokenWithLabel("Flash Key");
    changeAdminPin(flash);
    importContainer(flash, container);

    selectToken("Touch Key");
    const tid_t touch = tokenWithLabel("Touch Key");
    format(touch);
    for (const tid_t token : {flash, touch})
        if (Backend::getAccessLevel(token) != Backend::Types::Token::AccessLevel::NotLoggedIn) Backend::logout(token);

    // The closed dialogs are gone and the window is at rest.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_EQ(window().hostedDialog(), nullptr);

    const std::string prefix = (home() / "core").string();
    zv_support::ChildProcess gcore("/usr/bin/gcore", {"-o", prefix, std::to_string(::getpid())});
    ASSERT_EQ(gcore.wait(300s), std::optional<int>(0)) << "gcore could not dump this process";
    const std::string path = prefix + "." + std::to_string(::getpid());
    {
        const Core core(path);
        ASSERT_TRUE(core.valid()) << path;
        for (const Secret& secret : {kNewAdminPin, kFormatUserPin, kFormatAdminPin, kContainerPassword}) {
            const std::vector<std::string> forms = encodingsOf(secret);
            for (std::size_t form = 0; form < forms.size(); ++form) {
                for (const std::uint64_t address : core.addressesOf(forms[form])) {
                    ADD_FAILURE() << "a " << (form == 0 ? "UTF-8" : "UTF-16") << " copy of " << secret.what
                                  << " at 0x" << std::hex << address << " in " << mappingOf(address);
                }
            }
        }
    }
    std::filesystem::remove(path);
}

} // namespace
