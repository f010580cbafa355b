// Late binding from JScript: the same object through the other script engine,
// with an error result, an in-place append, quiet, and file names in any
// script. The last line is PASS only when all went well (Wine's script host
// exits 0 on script errors).
//
//   cscript //nologo late-binding.js WORKDIR CORPUSDIR [GREEK JAPANESE EMOJI]
//
// The three names that the VBScript test takes as arguments are written here as escapes.
//   cscript //nologo late-binding.js unregistered
var failures = 0;

function check(condition, what) {
    if (!condition) {
        WScript.Echo("FAIL: " + what);
        failures++;
    }
}

function finish() {
    if (failures == 0)
        WScript.Echo("PASS");
    WScript.Quit(failures == 0 ? 0 : 1);
}

if (WScript.Arguments(0) == "unregistered") {
    var created = true;
    try {
        new ActiveXObject("Corvex.CorvexCom");
    } catch (e) {
        created = false;
    }
    check(!created, "ActiveXObject before registration succeeded");
    finish();
}

var work = WScript.Arguments(0);
var corpus = WScript.Arguments(1);
var tcpdfA = corpus + "\\gen-pair-tcpdf-a.pdf";
var tcpdfB = corpus + "\\gen-pair-tcpdf-b.pdf";
var wordA = corpus + "\\gen-pair-word-a.pdf";
var wordB = corpus + "\\gen-pair-word-b.pdf";
var trivial = corpus + "\\lo-writer-trivial.pdf";

var corvex = new ActiveXObject("Corvex.CorvexCom");
var versioned = new ActiveXObject("Corvex.CorvexCom.1");

var result = corvex.getCorvexFile(tcpdfA, tcpdfB, work + "\\pair.pdf");
check(result === "", "getCorvexFile: " + result);
WScript.Echo("--quiet--");
corvex.quiet = 1;
versioned.quiet = 1;

result = versioned.getCorvexFile(wordA, wordB, "-o" + work + "\\pair-versioned.pdf");
check(result === "", "versioned ProgID, -o output: " + result);

result = corvex.getCorvexFile(tcpdfA, tcpdfB, "-x" + work + "\\wrong.pdf");
check(result === "Wrong program parameteres in output file, must precede with -o",
      "wrong output argument: " + result);

result = corvex.getCorvexToFile(wordA, work + "\\in-place.pdf");
check(result === "", "in place, new target: " + result);
result = corvex.getCorvexToFile(wordB, work + "\\in-place.pdf");
check(result === "", "in place, append: " + result);

var fso = new ActiveXObject("Scripting.FileSystemObject");
var list = fso.CreateTextFile(work + "\\list.txt", true);
list.Write(tcpdfA + "\r\n" + trivial + "\r\n" + tcpdfB + "\r\n");
list.Close();
result = corvex.getCorvexFile(work + "\\list.txt", "", work + "\\from-list.pdf");
check(result === "", "list file: " + result);

// Paths in any script. The driver made the inputs and the two lists (one in UTF-8 with a
// byte-order mark, one in the ANSI code page). The names are escapes, since this file is read in
// the ANSI code page; the emoji is a surrogate pair.
var greek = work + "\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
var japanese = work + "\\\u65e5\u672c\u8a9e";
var emoji = work + "\\\ud83d\ude00";
var both = greek + "-\u65e5\u672c\u8a9e.pdf";

result = corvex.getCorvexFile(greek + ".pdf", japanese + ".pdf", emoji + "-joined.pdf");
check(result === "", "join of Greek and Japanese names: " + result);
result = corvex.getCorvexToFile(japanese + ".pdf", both);
check(result === "", "in place, new target with a Greek and Japanese name: " + result);
result = corvex.getCorvexToFile(emoji + ".pdf", both);
check(result === "", "in place, append of an emoji name: " + result);
result = corvex.getCorvexFile(greek + ".pdf", emoji + "-missing.pdf", work + "\\unused.pdf");
check(result === "Can't open file: '" + emoji + "-missing.pdf', err no: 2",
      "result string with an emoji name: " + result);
result = corvex.getCorvexFile(work + "\\utf8-list.txt", "", emoji + "-list.pdf");
check(result === "", "UTF-8 list file: " + result);
result = corvex.getCorvexFile(work + "\\ansi-list.txt", "", work + "\\from-ansi-list.pdf");
check(result === "", "ANSI list file: " + result);

finish();
