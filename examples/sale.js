// A sale through posauto.QELTarvixClass, and its answer.
//   cscript //nologo sale.js HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT
// posauto.dll must be registered (regsvr32 posauto.dll) and poscomm.dll
// within the program's reach (its folder, the current folder or PATH).

var args = WScript.Arguments;
if (args.length < 8) {
    WScript.Echo("usage: cscript //nologo sale.js HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT");
    WScript.Quit(2);
}

var o = new ActiveXObject("posauto.QELTarvixClass");
o.SetHostIP(args(0));
o.SetPort(args(1));
o.SetMid(args(2));
o.SetTid(args(3));
// OwnIP keys the message cipher; "127.0.0.1" is the default.

// An order identifier of 24 characters.
var digits = "00000000000000000000" + new Date().getTime();
var orderId = "ORD-" + digits.substr(digits.length - 20);

var result;
try {
    // The point fields are optional; leave them out rather than pass undefined.
    result = o.DoSaleTran(args(4), args(5), args(6), orderId, args(7), "TL", "00");
} catch (e) {
    // posauto could not run the transaction at all (poscomm.dll missing).
    WScript.Echo("error " + (e.number >>> 0).toString(16) + ": " + e.description);
    WScript.Quit(1);
}

WScript.Echo("result        " + result + "   (100: the exchange completed)");
WScript.Echo("approved      " + o.GetApprovedCode);
WScript.Echo("response code " + o.GetResponseCode);
WScript.Echo("response text " + o.GetResponseText);
WScript.Echo("authcode      " + o.GetAuthcode);
WScript.Echo("host log key  " + o.GetHostlogkey);
WScript.Echo("points        " + o.GetPoint + " (" + o.GetPointTL + ")");
WScript.Quit(result === "100" && o.GetApprovedCode === "1" ? 0 : 1);
