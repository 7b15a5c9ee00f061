#include "protocol/firmware/FwPackage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unzip.h>

namespace FwPackage
{
namespace
{
bool IsDeviceName(std::string_view component)
{
    // The part before the first dot decides: "nul.txt" is the device as well.
    std::string strBase(component.substr(0, component.find('.')));
    while (!strBase.empty() && (strBase.back() == ' '))
        strBase.pop_back();
    for (char& ch : strBase)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    static const char* const s_apszDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* psz : s_apszDevices)
        if (strBase == psz)
            return true;
    return strBase.size() == 4 && (strBase.starts_with("COM") || strBase.starts_with("LPT")) &&
           strBase[3] >= '1' && strBase[3] <= '9';
}

struct CUnzipCloser
{
    void operator()(void* p) const { unzClose(p); }
};
using UnzipPtr = std::unique_ptr<void, CUnzipCloser>;

class CFd
{
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    CFd(CFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CFd& operator=(CFd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

struct stENTRY
{
    std::string strTarget;
    bool bFolder = false;
    uint64_t nSize = 0;
};

// Opens (creating when needed) every folder of a relative path below the data folder without
// following a symbolic link at any step; returns the descriptor of the innermost folder.
CFd OpenParent(int fdRoot, const std::string& strTarget, std::string* pLeaf,
               std::vector<std::string>* pCreatedFolders)
{
    CFd fdDir(::dup(fdRoot));
    size_t nStart = 0;
    for (;;)
    {
        const size_t nSlash = strTarget.find('/', nStart);
        if (nSlash == std::string::npos)
            break;
        const std::string strPart = strTarget.substr(nStart, nSlash - nStart);
        if (::mkdirat(fdDir.Get(), strPart.c_str(), 0777) == 0)
            pCreatedFolders->push_back(strTarget.substr(0, nSlash));
        CFd fdNext(::openat(fdDir.Get(), strPart.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fdNext.Get() < 0)
            return CFd();
        fdDir = std::move(fdNext);
        nStart = nSlash + 1;
    }
    *pLeaf = strTarget.substr(nStart);
    return fdDir;
}

bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t nWritten = ::write(fd, p, n);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        p += nWritten;
        n -= static_cast<size_t>(nWritten);
    }
    return true;
}

// Extracts the current entry beside strTarget below fdRoot under a temporary name (relative to
// the target's folder, in *pTemp). The caller renames it into place once the whole package
// checked out, so an existing link at the target is replaced, never followed.
int ExtractCurrent(unzFile zip, int fdRoot, const std::string& strTarget, size_t nIndex,
                   uint64_t* pnTotal, std::vector<std::string>* pCreatedFolders, std::string* pTemp)
{
    std::string strLeaf;
    CFd fdDir = OpenParent(fdRoot, strTarget, &strLeaf, pCreatedFolders);
    if (fdDir.Get() < 0)
        return FWP_WRITE;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return FWP_OPEN;
    const std::string strTemp =
        "." + strLeaf + ".part" + std::to_string(::getpid()) + "-" + std::to_string(nIndex);
    CFd fdFile(::openat(fdDir.Get(), strTemp.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fdFile.Get() < 0)
    {
        unzCloseCurrentFile(zip);
        return FWP_WRITE;
    }
    int nResult = FWP_OK;
    uint8_t abyChunk[65536];
    for (;;)
    {
        const int n = unzReadCurrentFile(zip, abyChunk, sizeof(abyChunk));
        if (n == 0)
            break;
        if (n < 0)
        {
            nResult = FWP_OPEN;
            break;
        }
        // The declared sizes were checked already; this counts what really comes out.
        *pnTotal += static_cast<uint64_t>(n);
        if (*pnTotal > s_nMaxTotalBytes)
        {
            nResult = FWP_TOO_LARGE;
            break;
        }
        if (!WriteAll(fdFile.Get(), abyChunk, static_cast<size_t>(n)))
        {
            nResult = FWP_WRITE;
            break;
        }
    }
    // Reports a CRC mismatch once the whole entry was read.
    if (unzCloseCurrentFile(zip) != UNZ_OK && nResult == FWP_OK)
        nResult = FWP_OPEN;
    if (nResult != FWP_OK)
        ::unlinkat(fdDir.Get(), strTemp.c_str(), 0);
    else
        *pTemp = strTemp;
    return nResult;
}

// An extracted entry waiting under its temporary name.
struct stSTAGED
{
    std::string strTarget;
    std::string strTemp; // in the target's folder
};

// Runs fn(folder descriptor, temporary name, leaf) for a staged entry; the folders are opened
// again without following links.
template <typename FN> bool AtStaged(int fdRoot, const stSTAGED& staged, FN fn)
{
    std::string strLeaf;
    std::vector<std::string> vNone;
    CFd fdDir = OpenParent(fdRoot, staged.strTarget, &strLeaf, &vNone);
    if (fdDir.Get() < 0)
        return false;
    return fn(fdDir.Get(), staged.strTemp, strLeaf);
}

std::string LowerAscii(std::string_view text)
{
    std::string str(text);
    for (char& ch : str)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return str;
}
} // namespace

bool EntryTarget(std::string_view entryName, std::string* pTarget)
{
    std::string strName(entryName);
    std::replace(strName.begin(), strName.end(), '\\', '/');
    // A drive prefix, leading slashes, and everything up to the last parent-folder step.
    if (strName.size() >= 2 && strName[1] == ':')
        strName.erase(0, 2);
    strName.erase(0, strName.find_first_not_of('/') == std::string::npos
                         ? strName.size()
                         : strName.find_first_not_of('/'));
    const size_t nParent = strName.rfind("/../");
    if (nParent != std::string::npos)
        strName.erase(0, nParent + 4);

    // What is left must be plain folder and file names.
    std::string strTarget;
    size_t nStart = 0;
    while (nStart <= strName.size())
    {
        size_t nEnd = strName.find('/', nStart);
        if (nEnd == std::string::npos)
            nEnd = strName.size();
        const std::string_view component = std::string_view(strName).substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == ".." || component.find(':') != std::string_view::npos ||
            IsDeviceName(component))
            return false;
        for (char ch : component)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
                return false;
        if (!strTarget.empty())
            strTarget += '/';
        strTarget += component;
    }
    if (strTarget.empty())
        return false;
    *pTarget = strTarget;
    return true;
}

bool IsProtectedTarget(std::string_view target)
{
    static const char* const s_apszProtected[] = {"lumor.ini", "kordex.ini"};
    const std::string strLower = LowerAscii(target);
    for (const char* psz : s_apszProtected)
        if (strLower == psz)
            return true;
    return false;
}

const char* ResultText(int nResult)
{
    switch (nResult)
    {
    case FWP_OK:
        return "ok";
    case FWP_OPEN:
        return "the package cannot be opened or is damaged";
    case FWP_NO_ENTRY:
        return "the package holds no file";
    case FWP_NAME:
        return "the package's first file is not a KORDEX firmware image";
    case FWP_EMPTY:
        return "the firmware image is empty or unreadable";
    case FWP_HOSTILE:
        return "the package holds a file name that leaves the data folder";
    case FWP_TOO_LARGE:
        return "the package is too large";
    case FWP_WRITE:
        return "the data folder cannot take the package's files";
    default:
        return "unknown error";
    }
}

stFWPACKAGE Load(const std::string& strPackage, const std::string& strDataFolder, CSTM32Fw& fw)
{
    stFWPACKAGE package;
    fw.Clear();
    UnzipPtr zip(unzOpen64(strPackage.c_str()));
    if (!zip)
        return package;

    // Every name and size is checked before anything is written.
    std::vector<stENTRY> vEntries;
    uint64_t nDeclared = 0;
    int nStatus = unzGoToFirstFile(zip.get());
    while (nStatus == UNZ_OK)
    {
        if (static_cast<int>(vEntries.size()) >= s_nMaxEntries)
        {
            package.nResult = FWP_TOO_LARGE;
            return package;
        }
        unz_file_info64 info{};
        char szName[1024];
        if (unzGetCurrentFileInfo64(zip.get(), &info, szName, sizeof(szName), nullptr, 0, nullptr,
                                    0) != UNZ_OK ||
            info.size_filename >= sizeof(szName))
        {
            package.nResult = info.size_filename >= sizeof(szName) ? FWP_HOSTILE : FWP_OPEN;
            return package;
        }
        stENTRY entry;
        const std::string_view name(szName, info.size_filename);
        entry.bFolder = !name.empty() && (name.back() == '/' || name.back() == '\\');
        if (name.find('\0') != std::string_view::npos || !EntryTarget(name, &entry.strTarget))
        {
            package.nResult = FWP_HOSTILE;
            return package;
        }
        entry.nSize = info.uncompressed_size;
        nDeclared += entry.nSize;
        if (nDeclared > s_nMaxTotalBytes)
        {
            package.nResult = FWP_TOO_LARGE;
            return package;
        }
        vEntries.push_back(entry);
        nStatus = unzGoToNextFile(zip.get());
    }
    if (nStatus != UNZ_END_OF_LIST_OF_FILE)
        return package;
    const auto itFirst =
        std::find_if(vEntries.begin(), vEntries.end(), [](const stENTRY& e) { return !e.bFolder; });
    if (itFirst == vEntries.end())
    {
        package.nResult = FWP_NO_ENTRY;
        return package;
    }
    // The tag is looked for in the name inside the data folder, so that a data folder whose own
    // path carries the tag does not let any package through.
    if (itFirst->strTarget.find(s_pszImageTag) == std::string::npos)
    {
        package.nResult = FWP_NAME;
        return package;
    }

    std::error_code ec;
    std::filesystem::create_directories(strDataFolder, ec);
    CFd fdRoot(::open(strDataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fdRoot.Get() < 0)
    {
        package.nResult = FWP_WRITE;
        return package;
    }

    std::vector<stSTAGED> vStaged;
    std::vector<std::string> vCreatedFolders;
    auto undo = [&]
    {
        for (const stSTAGED& staged : vStaged)
            AtStaged(fdRoot.Get(), staged, [](int fdDir, const std::string& strTemp, const std::string&)
                     { return ::unlinkat(fdDir, strTemp.c_str(), 0) == 0; });
        for (auto it = vCreatedFolders.rbegin(); it != vCreatedFolders.rend(); ++it)
            ::unlinkat(fdRoot.Get(), it->c_str(), AT_REMOVEDIR);
        fw.Clear();
        package.vExtracted.clear();
    };
    auto fail = [&](int nResult)
    {
        package.nResult = nResult;
        undo();
        return package;
    };
    uint64_t nTotal = 0;
    std::string strImageTemp;
    nStatus = unzGoToFirstFile(zip.get());
    for (size_t nIndex = 0; nIndex < vEntries.size(); ++nIndex)
    {
        const stENTRY& entry = vEntries[nIndex];
        if (nStatus != UNZ_OK)
            return fail(FWP_OPEN);
        const bool bImage = &entry == &*itFirst;
        if (entry.bFolder)
        {
            std::string strLeaf;
            CFd fdDir = OpenParent(fdRoot.Get(), entry.strTarget + "/", &strLeaf, &vCreatedFolders);
            if (fdDir.Get() < 0)
                return fail(FWP_WRITE);
        }
        else if (!bImage && IsProtectedTarget(entry.strTarget))
        {
            package.vRefused.push_back(entry.strTarget);
        }
        else
        {
            std::string strTemp;
            const int nResult = ExtractCurrent(zip.get(), fdRoot.Get(), entry.strTarget, nIndex,
                                               &nTotal, &vCreatedFolders, &strTemp);
            if (nResult != FWP_OK)
                return fail(nResult);
            vStaged.push_back({entry.strTarget, strTemp});
            if (bImage)
                strImageTemp = strTemp;
        }
        nStatus = unzGoToNextFile(zip.get());
    }

    // The image is loaded from its temporary file, which is not kept: it lives in memory.
    package.strImageName = itFirst->strTarget;
    std::string strImagePath;
    {
        const size_t nSlash = itFirst->strTarget.rfind('/');
        strImagePath = strDataFolder + "/" +
                       (nSlash == std::string::npos ? std::string()
                                                    : itFirst->strTarget.substr(0, nSlash + 1)) +
                       strImageTemp;
    }
    const bool bLoaded = fw.Load(strImagePath) == 1;
    if (!bLoaded)
        return fail(FWP_EMPTY);
    AtStaged(fdRoot.Get(), vStaged.front(), [](int fdDir, const std::string& strTemp, const std::string&)
             { return ::unlinkat(fdDir, strTemp.c_str(), 0) == 0; });
    vStaged.erase(vStaged.begin());
    package.vExtracted.push_back(strDataFolder + "/" + itFirst->strTarget);

    // Every place must be able to take its file before the first one is replaced: a folder or
    // anything else that is not a plain file where an entry goes refuses the whole package.
    for (const stSTAGED& staged : vStaged)
    {
        const bool bFree =
            AtStaged(fdRoot.Get(), staged, [](int fdDir, const std::string&, const std::string& strLeaf)
                     {
                         struct stat st{};
                         if (::fstatat(fdDir, strLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                             return errno == ENOENT;
                         // A link there is replaced itself; its target is never written.
                         return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
                     });
        if (!bFree)
            return fail(FWP_WRITE);
    }

    // The whole package checked out: every other entry moves into place. A file it replaces
    // is kept aside under the entry's temporary name until all have moved, so that a move that
    // still fails puts every replaced file back.
    // How each entry took its place, so that it can be undone.
    enum class EPlaced
    {
        New,     // no file was there: undone by removing it
        Swapped, // the old file waits under the temporary name: undone by moving it back
        Over,    // a file system that cannot swap: the old file is gone, the entry stays
    };
    std::vector<EPlaced> vPlaced(vStaged.size(), EPlaced::New);
    auto putBack = [&](size_t nMoved)
    {
        for (size_t k = 0; k < nMoved; ++k)
            if (vPlaced[k] != EPlaced::Over)
                AtStaged(fdRoot.Get(), vStaged[k],
                         [eHow = vPlaced[k]](int fdDir, const std::string& strTemp, const std::string& strLeaf)
                         {
                             return eHow == EPlaced::Swapped
                                        ? ::renameat(fdDir, strTemp.c_str(), fdDir, strLeaf.c_str()) == 0
                                        : ::unlinkat(fdDir, strLeaf.c_str(), 0) == 0;
                         });
    };
    for (size_t i = 0; i < vStaged.size(); ++i)
    {
        EPlaced ePlaced = EPlaced::New;
        const bool bMoved = AtStaged(
            fdRoot.Get(), vStaged[i],
            [&ePlaced](int fdDir, const std::string& strTemp, const std::string& strLeaf)
            {
                // Swap the new file and the old one in one step.
                if (::renameat2(fdDir, strTemp.c_str(), fdDir, strLeaf.c_str(), RENAME_EXCHANGE) == 0)
                {
                    ePlaced = EPlaced::Swapped;
                    return true;
                }
                if (errno == EINVAL || errno == ENOSYS)
                    ePlaced = EPlaced::Over;
                else if (errno != ENOENT) // ENOENT: no old file there
                    return false;
                return ::renameat(fdDir, strTemp.c_str(), fdDir, strLeaf.c_str()) == 0;
            });
        vPlaced[i] = ePlaced;
        if (!bMoved)
        {
            putBack(i);
            return fail(FWP_WRITE);
        }
        package.vExtracted.push_back(strDataFolder + "/" + vStaged[i].strTarget);
    }
    // Every entry is in place: the replaced files go.
    for (size_t i = 0; i < vStaged.size(); ++i)
        if (vPlaced[i] == EPlaced::Swapped)
            AtStaged(fdRoot.Get(), vStaged[i], [](int fdDir, const std::string& strTemp, const std::string&)
                     { return ::unlinkat(fdDir, strTemp.c_str(), 0) == 0; });
    fw.SetVersion(CSTM32Fw::VersionFromPath(itFirst->strTarget));
    package.nResult = FWP_OK;
    package.dwBlocks = BlockCount(fw.Size());
    return package;
}
} // namespace FwPackage
