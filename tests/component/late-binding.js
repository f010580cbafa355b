// Late binding from JScript: the same object through the other script engine,
// with an error result, an in-place append and quiet. The last line is PASS
// only when all went well (Wine's script host exits 0 on script errors).
//
//   cscript //nologo late-binding.js WORKDIR CORPUSDIR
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
result = corvex.getCorvexFile(work + "\\list.txt", "ignored.pdf", work + "\\from-list.pdf");
check(result === "", "list file: " + result);

finish();
