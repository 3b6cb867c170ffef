var now = new Date();
var hour = now.getHours();
parent.frames[1].status = hour < 12 ? "おはようございます" : "こんにちは";
top.left.name;
if (navigator.appName.indexOf("Netscape") >= 0 && parseInt(navigator.appVersion) >= 3) {
  for (var i = 0; i < navigator.plugins.length; i++) document.write(navigator.plugins[i].name);
  var t = navigator.mimeTypes["audio/x-wav"];
}
document.images[0].src = "logo2.gif";
setTimeout("window.status=''", 2000);
var w = window.open("sub.html", "sub", "width=300,height=200");
history.back();
location.href = "http://a.test/next.html";
