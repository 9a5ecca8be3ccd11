#include "pages/PageHeads.h"

const char* const ListPageHead =
    R"HTML(<head> <meta http-equiv="Content-Type" content="text/html;charset=gb2312" /> <style type="text/css"> .item{MARGIN:0px;border:1px solid #dfe8f6;width:100%;padding-top:7px;padding-right:4px;padding-bottom:6px;padding-left:5px;cursor:default;}.li{height:80px;width:auto;}.h{color:#ff2900;}.div_pic{width:80px;height:80px;line-height:80px;border:1px solid #d9d9d9;overflow:hidden;position:relative;text-align:center;float:left;background-color:#FFFFFF;margin-right:8px;cursor:pointer;}.div_pic p{position:static;position:absolute;top:50%;vertical-align:middle}.div_pic img{position:static;position:relative;top:-50%;left:-50%;vertical-align:middle}.div_title{width:170px;padding-top:6px;font-size:13px;line-height:18px;float:left;margin-right:12px;}.div_title1{height:58px;cursor:pointer;}.div_price{width:80px;float:left;text-align:center;font-weight:bold;padding-top:30px;}.a{font-size:12px;color:#797979;}.b{font-size:14px;color:#FF2900;}.div_local{margin-right:10px;width:80px;padding-top:32px;font-size:12px;text-align:center;float:left}.div_30{width:100px;margin-right:8px;padding-top:32px;font-size:12px;float:left}.div_nick a{color:#555555;text-decoration:underline;}.div_nick a:hover{color:#0063DC}a{color:#0063DC;text-decoration:none;}a:hover{color:#ff6600;text-decoration:underline;}.div_credit{padding-top:30px;width:88px;text-align:center;} </style> <script language="javascript">function over(mydiv){mydiv.style.border="1px solid #99bbe8";mydiv.style.background= "#dfe8f6";}function out(mydiv){mydiv.style.border="1px solid #dfe8f6";mydiv.style.background= "";}function OnPic(index){window.open(document.querySelectorAll('[id=click_url]')[index].href);}</script></head><body leftMargin=0  topMargin=0 scroll="no" style="color:#404040;font-size:12px;width:100%; border-width=0;">)HTML";

const char* const PicturePageHead =
    R"HTML(<head> <meta http-equiv="Content-Type" content="text/html; charset=gb2312" /><style>.li{width:210px;float:left;margin-top:6px;margin-right:1px;margin-bottom:10px;margin-left:5px;}.h{color:#ff2900;}.div_pic{width:210px;height:210px;line-height:210px;border:1px solid #d9d9d9;overflow:hidden;position:relative;text-align:center;float:left;background-color:#FFFFFF;cursor:pointer;}.div_pic p {position:static;position:absolute;top:50%;vertical-align:middle}.div_pic img {position:static;position:relative;top:-50%;left:-50%;vertical-align:middle}.div_title{width:210px;height:42px;padding-top:6px;line-height:18px;}a{color:#0063DC;text-decoration:none;}a:hover{color:#ff6600;text-decoration:underline;}.div_price{float:left;width:90px;padding-bottom:4px;}.b{font-weight:bold;font-size:16px;color:#FF2900;}.div_30{width:auto;padding-bottom:4px;padding-top:3px;text-align:right;color:#404040;}.div_nick{width:130px;float:left;}.div_local{width:auto;color:#404040;text-align:right;}</style> <script language="javascript">function OnPic(index){open(document.querySelectorAll('[id=click_url]')[index].href);}</script></head><body leftMargin=0  topMargin=0 scroll="no" style="color:#404040;font-size:12px;width:100%; border-width=0;">)HTML";

const char* const EngineLayoutStyle =
    // The old engine's quirks mode counted padding and borders inside a width;
    // Chromium adds them, so the list head's .item (full width, padded and
    // bordered) runs past the view, and the picture head's .div_pic past its .li.
    "*{box-sizing:border-box}"
    // The picture-centering trick of both heads (.div_pic p absolute at 50%,
    // the picture pulled back by -50%) pushes the pictures out of their box's
    // bottom-left corner in Chromium; left static, they are centred by the
    // box's line height and text alignment, and shrunk to fit it.
    ".div_pic p{position:static !important;margin:0 !important}"
    ".div_pic img{position:static !important;max-width:100%;max-height:100%;vertical-align:middle}"
    // The picture head's .div_title follows a .div_pic float as wide as its
    // .li: the old engine put the title below the picture; Chromium starts
    // its box at the top of the .li, and its text, pushed below the picture,
    // runs into the .div_price float there.
    "body>.li>.div_title{clear:both}"
    // The list head's .div_credit follows the floats of its row without being
    // one: the old engine set it beside them; Chromium puts its picture below
    // the row, over the next item.
    ".li>.div_credit{float:left}";
