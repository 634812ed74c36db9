// A JScript client of posauto.QELTarvixClass, run by cscript under Wine.
//   cscript //nologo posauto_client.js missing     poscomm.dll out of reach
//   cscript //nologo posauto_client.js host PORT   poscomm.dll reachable, poshost on PORT
// Ends with the line "N passed, N failed" and exits with the number failed.

var kCard = "4938410000000018";
var kCampaignCard = "4938410000003004";
var kExpiry = "3012";
var kCvc = "123";
var kLibraryMissing = -2147024770; // HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)

var passed = 0;
var failed = 0;

function check(what, actual, expected) {
    if (String(actual) === String(expected)) {
        passed++;
    } else {
        failed++;
        WScript.Echo("FAIL " + what + ": got [" + actual + "], expected [" + expected + "]");
    }
}

function checkTrue(what, condition) {
    check(what, condition ? "true" : "false", "true");
}

function order(n) {
    var digits = "00000000000000000000" + n + new Date().getTime();
    return "JS--" + digits.substr(digits.length - 20);
}

var accessors = ["GetInstNumber", "GetInstAmount", "GetPoint", "GetPointTL", "GetTPPoint",
                 "GetTPPointTL", "GetAuthcode", "GetHostlogkey", "GetVFTAmount", "GetVFTRate",
                 "GetVFTDayCount", "GetResponseCode", "GetResponseText"];

function checkBlankAnswer(what, o) {
    check(what + " GetApprovedCode", o.GetApprovedCode, "0");
    for (var i = 0; i < accessors.length; i++) {
        check(what + " " + accessors[i], o[accessors[i]], "");
    }
}

// Each entry runs one transaction method with plausible arguments.
var key = "123456789012345678";
var methods = [
    ["DoAuthTran", function (o) { return o.DoAuthTran(kCard, kExpiry, kCvc, order(1), "1000", "TL", "00"); }],
    ["DoSaleTran", function (o) { return o.DoSaleTran(kCard, kExpiry, kCvc, order(2), "1000", "TL", "00", "00", "000000"); }],
    ["DoCaptTran", function (o) { return o.DoCaptTran(key, "AB12CD", "1000", "TL", "00"); }],
    ["DoAuthReverseTran", function (o) { return o.DoAuthReverseTran(key, "AB12CD"); }],
    ["DoSaleReverseTran", function (o) { return o.DoSaleReverseTran(key, "AB12CD"); }],
    ["DoCaptReverseTran", function (o) { return o.DoCaptReverseTran(key, "AB12CD"); }],
    ["DoReturnTran", function (o) { return o.DoReturnTran(key, "AB12CD", "500", "TL"); }],
    ["DoReturnReverseTran", function (o) { return o.DoReturnReverseTran(key, "AB12CD"); }],
    ["DoPointUsageTran", function (o) { return o.DoPointUsageTran(kCard, kExpiry, order(3), "100", "TL"); }],
    ["DoPointInquiryTran", function (o) { return o.DoPointInquiryTran(kCard, kExpiry); }],
    ["DoPointReverseTran", function (o) { return o.DoPointReverseTran(key); }],
    ["DoVFTInquiry", function (o) { return o.DoVFTInquiry(kCard, "90000", "06", "VF06"); }],
    ["DoVFTSale", function (o) { return o.DoVFTSale(kCard, kExpiry, kCvc, order(4), "90000", "TL", "06", "VF06"); }],
    ["DoVFTSaleReverse", function (o) { return o.DoVFTSaleReverse(key, "AB12CD"); }],
    ["DoKOIInquiryTran", function (o) { return o.DoKOIInquiryTran(kCampaignCard); }]
];

function runWithoutLibrary() {
    var o = new ActiveXObject("posauto.QELTarvixClass");
    checkBlankAnswer("new object", o);
    for (var index = -1; index <= 11; index++) {
        check("GetCampMessage(" + index + ")", o.GetCampMessage(index), "");
        check("GetCampCode(" + index + ")", o.GetCampCode(index), "");
    }
    check("SetPort gives undefined", typeof o.SetPort("2222"), "undefined");
    for (var m = 0; m < methods.length; m++) {
        var name = methods[m][0];
        try {
            methods[m][1](o);
            check(name + " raised an error", "no", "yes");
        } catch (e) {
            check(name + " e.number", e.number, kLibraryMissing);
            checkTrue(name + " e.description names poscomm", String(e.description).indexOf("poscomm") >= 0);
        }
        checkBlankAnswer(name, o);
    }
}

function checkApproved(what, o, r) {
    check(what + " result", r, "100");
    check(what + " GetApprovedCode", o.GetApprovedCode, "1");
    check(what + " GetHostlogkey length", o.GetHostlogkey.length, 18);
}

function runAgainstHost(port) {
    var o = new ActiveXObject("posauto.QELTarvixClass");
    o.SetHostIP("127.0.0.1");
    o.SetOwnIP("127.0.0.1");
    o.SetPort(port);
    o.SetMid("1234567890");
    o.SetTid("12345678");

    var r = o.DoSaleTran(kCard, kExpiry, kCvc, order(21), "4200", "TL", "00");
    checkApproved("DoSaleTran", o, r);
    // The host earns amount/100 points times (1 + multpoint) plus extpoint.
    check("DoSaleTran with the default point fields", o.GetPointTL, "000000000042");
    check("DoSaleTran GetAuthcode length", o.GetAuthcode.length, 6);
    r = o.DoReturnTran(o.GetHostlogkey, o.GetAuthcode, "200", "TL");
    checkApproved("DoReturnTran", o, r);
    r = o.DoReturnReverseTran(o.GetHostlogkey, o.GetAuthcode);
    check("DoReturnReverseTran", r, "100");

    r = o.DoAuthTran(kCard, kExpiry, kCvc, order(22), "1000", "TL", "00", "02", "000000");
    checkApproved("DoAuthTran", o, r);
    check("DoAuthTran with multpoint 02", o.GetPointTL, "000000000030");
    r = o.DoCaptTran(o.GetHostlogkey, o.GetAuthcode, "1000", "TL", "00");
    checkApproved("DoCaptTran", o, r);
    r = o.DoCaptReverseTran(o.GetHostlogkey, o.GetAuthcode);
    check("DoCaptReverseTran", r, "100");
    r = o.DoAuthTran(kCard, kExpiry, kCvc, order(23), "1000", "TL", "00");
    checkApproved("second DoAuthTran", o, r);
    r = o.DoAuthReverseTran(o.GetHostlogkey, o.GetAuthcode);
    check("DoAuthReverseTran", r, "100");
    r = o.DoSaleTran(kCard, kExpiry, kCvc, order(24), "1000", "TL", "00");
    checkApproved("second DoSaleTran", o, r);
    r = o.DoSaleReverseTran(o.GetHostlogkey, o.GetAuthcode);
    check("DoSaleReverseTran", r, "100");

    r = o.DoPointInquiryTran(kCard, kExpiry);
    check("DoPointInquiryTran", r, "100");
    check("DoPointInquiryTran GetPoint", o.GetPoint, "");
    checkTrue("DoPointInquiryTran GetTPPoint", o.GetTPPoint.length > 0);
    r = o.DoPointUsageTran(kCard, kExpiry, order(25), "100", "TL");
    checkApproved("DoPointUsageTran", o, r);
    r = o.DoPointReverseTran(o.GetHostlogkey);
    check("DoPointReverseTran", r, "100");

    runVFT(o);
    runKOI(o);

    var all = accessors.concat(["GetApprovedCode", "GetCampMessageCount"]);
    for (var i = 0; i < all.length; i++) {
        check(all[i] + " type", typeof o[all[i]], "string");
    }
}

function runVFT(o) {
    var r = o.DoVFTInquiry(kCard, "90000", "06", "VF06");
    check("DoVFTInquiry", r, "100");
    check("DoVFTInquiry GetInstNumber", o.GetInstNumber, "06");
    r = o.DoVFTSale(kCard, kExpiry, kCvc, order(26), "90000", "TL", "06", "VF06");
    check("DoVFTSale", r, "100");
    check("DoVFTSale GetApprovedCode", o.GetApprovedCode, "1");
    r = o.DoVFTSaleReverse(o.GetHostlogkey, o.GetAuthcode);
    check("DoVFTSaleReverse", r, "100");
}

function runKOI(o) {
    var r = o.DoKOIInquiryTran(kCampaignCard);
    check("DoKOIInquiryTran", r, "100");
    check("GetCampMessageCount", o.GetCampMessageCount, "3");
    check("GetCampCode(1) length", o.GetCampCode(1).length, 1);
    checkTrue("GetCampMessage(1)", o.GetCampMessage(1).length > 0);
    check("GetCampMessage(0)", o.GetCampMessage(0), "");
    check("GetCampMessage(11)", o.GetCampMessage(11), "");
}

var args = WScript.Arguments;
var mode = args.length > 0 ? args(0) : "";
if (mode === "missing") {
    runWithoutLibrary();
} else if (mode === "host") {
    runAgainstHost(args(1));
} else {
    failed++;
    WScript.Echo("FAIL unknown mode [" + mode + "]");
}
WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
