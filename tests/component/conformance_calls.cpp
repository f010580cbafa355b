// Early-bound calls: arguments to result strings, in-place appends and list
// files, paths in any script, and appends to one target from two apartments.
#include "ConformanceSupport.h"

#include <cstdio>

namespace conformance {

void test_calls()
{
    ICorvexCom* object = createObject();
    if (!object)
        return;
    object->put_quiet(1);

    const std::wstring missing = work(L"na\u00efve-missing.pdf");
    const std::wstring missingList = work(L"missing-list.txt");
    const std::wstring accented = work(L"caf\u00e9.pdf");
    CopyFileW(corpus(L"gen-pair-tcpdf-b.pdf").c_str(), accented.c_str(), FALSE);
    const struct
    {
        std::wstring first;
        std::wstring second;
        std::wstring output; // relative to the work folder
        std::wstring expected;
    } cases[] = {
        {corpus(L"gen-pair-tcpdf-a.pdf"), corpus(L"gen-pair-tcpdf-b.pdf"), work(L"pair.pdf"), L""},
        {corpus(L"gen-pair-word-a.pdf"), corpus(L"gen-pair-word-b.pdf"),
         L"-o" + work(L"pair-dash-o.pdf"), L""},
        {corpus(L"gen-pair-tcpdf-a.pdf"), accented, work(L"pair-accented.pdf"), L""},
        {corpus(L"gen-pair-tcpdf-a.pdf"), corpus(L"gen-pair-tcpdf-b.pdf"), L"-x" + work(L"x.pdf"),
         L"Wrong program parameteres in output file, must precede with -o"},
        {missingList, L"", work(L"unused.pdf"),
         L"Unable to open file list: '" + missingList + L"'\r\n"},
        {missing, corpus(L"gen-pair-tcpdf-b.pdf"), work(L"unused.pdf"),
         L"Can't open file: '" + missing + L"', err no: 2"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Bstr result;
        HRESULT hr = object->getCorvexFile(Bstr(cases[i].first).get(), Bstr(cases[i].second).get(),
                                           Bstr(cases[i].output).get(), result.out());
        ok(hr == S_OK, "case %u: hr %#lx\n", static_cast<unsigned>(i), hr);
        ok(result.get() != nullptr && result.get() != sentinel, "case %u: no result BSTR\n",
           static_cast<unsigned>(i));
        if (result.get() && result.get() != sentinel)
            ok(cases[i].expected == result.get(), "case %u: result '%s'\n",
               static_cast<unsigned>(i), narrow(result.get()).c_str());
    }
    ok(fileStartsWithPdfHeader(work(L"pair.pdf")), "pair.pdf not written\n");
    ok(fileStartsWithPdfHeader(work(L"pair-dash-o.pdf")), "pair-dash-o.pdf not written\n");

    // Null BSTRs are empty strings: the engine is asked to open ''.
    Bstr result;
    HRESULT hr = object->getCorvexFile(nullptr, nullptr, nullptr, result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) > 0,
       "null arguments: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    hr = object->getCorvexToFile(nullptr, nullptr, result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) > 0,
       "null arguments in place: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    hr = object->getCorvexFile(nullptr, nullptr, nullptr, nullptr);
    ok(hr == E_POINTER, "null result pointer: hr %#lx\n", hr);

    // In place: a missing target becomes a copy, then the second file is appended.
    const std::wstring target = work(L"in-place.pdf");
    DeleteFileW(target.c_str());
    hr = object->getCorvexToFile(Bstr(corpus(L"gen-pair-word-a.pdf")).get(), Bstr(target).get(),
                                 result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) == 0,
       "in place, new target: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    const std::string copied = fileBytes(target);
    hr = object->getCorvexToFile(Bstr(corpus(L"gen-pair-word-b.pdf")).get(), Bstr(target).get(),
                                 result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) == 0,
       "in place, append: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    // Written as an update: the target's bytes stay, the join follows them.
    const std::string updated = fileBytes(target);
    ok(!copied.empty() && updated.size() > copied.size() &&
           updated.compare(0, copied.size(), copied) == 0,
       "in place, append: the target's bytes changed\n");

    // A list file through getCorvexFile: its second argument must be empty;
    // a file named there is refused, not dropped.
    const std::wstring list = work(L"list.txt");
    FILE* file = _wfopen(list.c_str(), L"wb");
    if (file) {
        std::fprintf(file, "%s\r\n%s\r\n", narrow(corpus(L"gen-pair-tcpdf-a.pdf").c_str()).c_str(),
                     narrow(corpus(L"gen-pair-tcpdf-b.pdf").c_str()).c_str());
        std::fclose(file);
    }
    const std::wstring listTarget = work(L"from-list.pdf");
    DeleteFileW(listTarget.c_str());
    const std::wstring second = corpus(L"gen-pair-word-b.pdf");
    hr = object->getCorvexFile(Bstr(list).get(), Bstr(second).get(), Bstr(listTarget).get(),
                               result.out());
    ok(hr == S_OK && result.get() &&
           std::wstring(L"A list file takes no second input file: '") + second +
                   L"'; nothing was written" ==
               result.get(),
       "list file with a second input: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    ok(GetFileAttributesW(listTarget.c_str()) == INVALID_FILE_ATTRIBUTES,
       "list file with a second input: the output was written\n");
    hr = object->getCorvexFile(Bstr(list).get(), Bstr(L"").get(), Bstr(listTarget).get(),
                               result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) == 0,
       "list file: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    object->Release();
}

namespace {

// Writes a list file: its bytes as they are.
void writeList(const std::wstring& path, const std::string& bytes)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    ok(file != nullptr, "cannot write %s\n", utf8(path).c_str());
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

} // namespace

// Names outside the ANSI code page (Greek and Japanese on a Western system,
// an emoji beyond the first 65536 characters) reach the engine as they are,
// and come back as they are in the result strings. The driver counts the
// pages of the outputs.
void test_paths_in_any_script()
{
    ICorvexCom* object = createObject();
    if (!object)
        return;
    object->put_quiet(1);
    ok(GetACP() == 1252, "the ANSI code page is %u, the lists below are written for 1252\n",
       GetACP());

    const std::wstring greek = work(L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.pdf");
    const std::wstring japanese = work(L"\u65e5\u672c\u8a9e.pdf");
    const std::wstring emoji = work(L"\U0001F600.pdf");
    CopyFileW(corpus(L"gen-pair-tcpdf-a.pdf").c_str(), greek.c_str(), FALSE);
    CopyFileW(corpus(L"gen-pair-tcpdf-b.pdf").c_str(), japanese.c_str(), FALSE);
    CopyFileW(corpus(L"gen-pair-tcpdf-b.pdf").c_str(), emoji.c_str(), FALSE);
    CopyFileW(corpus(L"gen-pair-tcpdf-b.pdf").c_str(), work(L"caf\u00e9.pdf").c_str(), FALSE);
    const std::wstring missing = work(L"\u03bb\u03b5\u03af\u03c0\u03b5\u03b9-\U0001F600.pdf");
    const std::wstring inPlace = work(L"\u76ee\u6a19-\U0001F3AF.pdf");
    DeleteFileW(inPlace.c_str());
    const std::wstring utf8List = work(L"\u30ea\u30b9\u30c8.txt");
    writeList(utf8List, "\xEF\xBB\xBF" + utf8(greek) + "\r\n" + utf8(emoji) + "\r\n");
    // A list as an older program writes it: in the ANSI code page.
    const std::wstring ansiList = work(L"ansi-list.txt");
    writeList(ansiList, narrow(corpus(L"gen-pair-tcpdf-a.pdf").c_str()) + "\r\n" +
                            narrow(work(L"caf\u00e9.pdf").c_str()) + "\r\n");

    const struct
    {
        bool inPlace; // getCorvexToFile(first, output), else getCorvexFile
        std::wstring first;
        std::wstring second;
        std::wstring output;
        std::wstring expected;
    } cases[] = {
        {false, greek, japanese, work(L"\u0395\u03bd\u03c9\u03bc\u03ad\u03bd\u03bf-\U0001F600.pdf"),
         L""},
        {false, greek, missing, work(L"unused.pdf"),
         L"Can't open file: '" + missing + L"', err no: 2"},
        {true, greek, L"", inPlace, L""},
        {true, emoji, L"", inPlace, L""},
        {false, utf8List, L"", work(L"\u03bb\u03af\u03c3\u03c4\u03b1.pdf"), L""},
        {false, ansiList, L"", work(L"from-ansi-list.pdf"), L""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Bstr result;
        HRESULT hr =
            cases[i].inPlace
                ? object->getCorvexToFile(Bstr(cases[i].first).get(), Bstr(cases[i].output).get(),
                                          result.out())
                : object->getCorvexFile(Bstr(cases[i].first).get(), Bstr(cases[i].second).get(),
                                        Bstr(cases[i].output).get(), result.out());
        ok(hr == S_OK && result.get() && result.get() != sentinel &&
               cases[i].expected == result.get(),
           "case %u: hr %#lx, result '%s'\n", static_cast<unsigned>(i), hr,
           result.get() && result.get() != sentinel ? utf8(result.get()).c_str() : "");
    }
    object->Release();
}

namespace {

// One apartment's appends: its own thread, its own object.
struct Appends
{
    std::wstring input, target;
    int rounds;
    std::string failure; // the first, reported by the main thread
};

DWORD WINAPI appendInApartment(void* argument)
{
    Appends& job = *static_cast<Appends*>(argument);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IClassFactory* factory = nullptr;
    ICorvexCom* object = nullptr;
    if (getClassObject(CLSID_CorvexCom, IID_IClassFactory, reinterpret_cast<void**>(&factory)) ==
        S_OK) {
        factory->CreateInstance(nullptr, IID_ICorvexCom, reinterpret_cast<void**>(&object));
        factory->Release();
    }
    if (!object)
        job.failure = "no object";
    for (int round = 0; object && round < job.rounds && job.failure.empty(); ++round) {
        object->put_quiet(1);
        Bstr result;
        HRESULT hr =
            object->getCorvexToFile(Bstr(job.input).get(), Bstr(job.target).get(), result.out());
        if (hr != S_OK || !result.get() || result.get() == sentinel)
            job.failure = "no result";
        else if (SysStringLen(result.get()) != 0)
            job.failure = utf8(result.get());
    }
    if (object)
        object->Release();
    CoUninitialize();
    return 0;
}

} // namespace

// Two apartments append to one target at once: each append waits for the
// other's and lands (the driver counts the target's pages).
void test_concurrent_appends()
{
    const std::wstring target = work(L"concurrent.pdf");
    CopyFileW(corpus(L"gen-pair-word-a.pdf").c_str(), target.c_str(), FALSE);
    Appends jobs[2] = {{corpus(L"lo-writer-trivial.pdf"), target, 3, std::string()},
                       {corpus(L"lo-writer-trivial.pdf"), target, 3, std::string()}};
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = CreateThread(nullptr, 0, appendInApartment, &jobs[i], 0, nullptr);
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (int i = 0; i < 2; ++i) {
        CloseHandle(threads[i]);
        ok(jobs[i].failure.empty(), "apartment %d: %s\n", i, jobs[i].failure.c_str());
    }
}

} // namespace conformance
