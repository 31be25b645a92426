/*
 * Turns one second's content into the texts a browser or a script receives: a full HTML page, a
 * stream event and a JSON state. The functions keep no state between calls and fetch nothing;
 * everything shown comes in through their arguments. The page gives each changing text an element
 * id, and the event later sends new texts under the same ids, which the page's inline script
 * writes into place. An id changed on one side alone stops being refreshed, with no error shown.
 * Text is escaped for HTML on the way into the page and as JSON on the way into the event or the
 * state.
 */
#include "WebPage.h"

#include "JsonText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The night scheme's two reds at full brightness, as the window by night: the
// texts and frames 140, the displays 200 (of 255).
constexpr int kDimRed = 140;
// The script's eclat() repeats 200 and this file's 140 as plain numbers, so a change here must be
// made there too, or the first click on a button changes the shade.
constexpr int kBrightRed = 200;

// Keeps a listed step and turns any other number into full brightness: 35 stays 35, while 60, 0 or
// -5 gives 100.
int StepOf(int percent)
{
    const std::vector<int> steps = PageBrightnessSteps();
    return std::find(steps.begin(), steps.end(), percent) != steps.end() ? percent : 100;
}

// Scales one red and rounds it to a whole CSS value: at 35 %, 140 gives rgb(49,0,0) and 200 gives
// rgb(70,0,0). Green and blue stay at zero whatever the step.
std::string Red(int full, int percent)
{
    return "rgb(" + std::to_string(static_cast<int>(std::lround(full * percent / 100.0))) + ",0,0)";
}

// The style: every colour through the two variables the buttons set. No scroll bar:
// a phone's browser draws its own, grey, over the page while it scrolls, whatever
// the page asks; a finger scrolls without it.
constexpr const char* kStyle = R"(
html,body{margin:0;background:#000;color:var(--terne)}
html{scrollbar-width:none}::-webkit-scrollbar{display:none}
body{font-family:"DejaVu Sans","Liberation Sans",sans-serif;font-size:4.2vmin;padding:2vmin 3vmin}
::selection{background:var(--terne);color:#000}
:focus,:focus-visible{outline:0.4vmin solid var(--vif)}
#lecture{font-size:20vmin;line-height:1.05;color:var(--vif);text-align:center;font-weight:bold;margin:0}
#details,#legende,#lieu{text-align:center;margin:0.5vmin 0;white-space:pre-line}
#viseur svg{display:block;margin:1vmin auto;width:min(94vw,62vh);height:auto}
#viseur .trait{stroke:var(--terne);fill:none;stroke-width:0.8}
#viseur .pale{stroke:var(--terne);fill:none;stroke-width:0.8;stroke-opacity:0.5}
#viseur .pointille{stroke:var(--terne);fill:none;stroke-width:0.6;stroke-dasharray:1.5 2}
#viseur .chiffre,#viseur .nom{fill:var(--terne);font-size:9px;text-anchor:middle;dominant-baseline:central}
#viseur .etoile{fill:var(--vif);stroke:#000;stroke-width:0.6}
#viseur .etoile.pale{fill:var(--terne);fill-opacity:0.5}
#viseur .anneau{stroke:var(--vif);fill:none;stroke-width:0.8}
#viseur .croix{stroke:var(--vif);stroke-width:0.8}
.affichages{display:flex;flex-wrap:wrap;justify-content:space-around;gap:2vmin}
.affichage{text-align:center}
.affichage b{display:block;font-size:11vmin;color:var(--vif);font-weight:normal}
dl{display:grid;grid-template-columns:auto 1fr;gap:0.3vmin 2vmin;margin:1.5vmin 0}
dt{text-align:right}dd{margin:0;color:var(--vif)}
#avertissements{margin:1vmin 0;padding-left:4vmin;color:var(--vif)}
#avertissements li{margin:0.5vmin 0;white-space:pre-line}
#connexion{color:var(--vif);border:0.4vmin solid var(--vif);padding:1vmin;text-align:center;margin:0 0 1vmin}
nav{text-align:center;margin:2vmin 0}
nav a{display:inline-block;color:var(--terne);background:#000;border:0.3vmin solid var(--terne);
 padding:1.5vmin 2.5vmin;margin:0.5vmin;text-decoration:none;border-radius:1vmin}
nav a.choisi{color:var(--vif);border-color:var(--vif)}
)";

// The script: the stream's events into the page, the lost connection said, the
// buttons' brightness on the page alone (kept in its address, for a reload).
constexpr const char* kScript = R"(
(function(){
 var perdu=document.getElementById('connexion'),dernier=Date.now();
 function eclat(p){var r=document.documentElement.style;
  r.setProperty('--vif','rgb('+Math.round(200*p/100)+',0,0)');
  r.setProperty('--terne','rgb('+Math.round(140*p/100)+',0,0)');
  var liens=document.querySelectorAll('nav a');
  for(var i=0;i<liens.length;i++)liens[i].className=liens[i].dataset.eclat==p?'choisi':'';}
 var liens=document.querySelectorAll('nav a');
 for(var i=0;i<liens.length;i++)liens[i].addEventListener('click',function(e){e.preventDefault();
  var p=this.dataset.eclat;eclat(p);history.replaceState(null,'',p=='100'?'/':'/?eclat='+p);});
 function dire(texte){perdu.textContent=texte;perdu.hidden=!texte;}
 var flux=new EventSource('/flux');
 flux.addEventListener('etat',function(e){var d=JSON.parse(e.data);dernier=Date.now();dire('');
  for(var id in d.textes){var el=document.getElementById(id);if(el)el.textContent=d.textes[id];}
  document.getElementById('viseur').innerHTML=d.svg;
  var liste=document.getElementById('avertissements');liste.textContent='';
  d.avertissements.forEach(function(t){var li=document.createElement('li');li.textContent=t;liste.appendChild(li);});
  liste.hidden=d.avertissements.length==0;});
 flux.onerror=function(){dire('Connexion perdue avec le serveur : l\u2019heure affich\u00e9e est arr\u00eat\u00e9e.');};
 setInterval(function(){if(Date.now()-dernier>3500)
  dire('Connexion perdue avec le serveur : l\u2019heure affich\u00e9e est arr\u00eat\u00e9e.');},1000);
})();
)";

// Label and value are escaped but the id goes in as it is, so ids must be plain words. The id sits
// on the value alone: an event replaces the value and leaves the label as first loaded.
std::string Lines(const std::vector<TPageLine>& lines)
{
    std::string out = "<dl>";
    for (const TPageLine& line : lines)
        out += "<dt>" + HtmlText(line.label) + "</dt><dd id=\"" + line.id + "\">" + HtmlText(line.value) + "</dd>";
    return out + "</dl>";
}

// The script rebuilds the same items from each event, as text nodes rather than markup, which is
// why escaping is done here and not in the event.
std::string WarningItems(const std::vector<std::string>& warnings)
{
    std::string out;
    for (const std::string& warning : warnings)
        out += "<li>" + HtmlText(warning) + "</li>";
    return out;
}

// The pointer looks into the caller's vector, so it holds only while that vector lives unchanged.
// An absent id gives null, and the caller then leaves that display out.
const TPageLine* Find(const std::vector<TPageLine>& lines, const std::string& id)
{
    const auto at = std::find_if(lines.begin(), lines.end(), [&id](const TPageLine& line) { return line.id == id; });
    return at == lines.end() ? nullptr : &*at;
}

} // namespace

// The order here is the order of the buttons. 100 must stay in the list: it is the fallback of
// StepOf, and without it no button would be marked for an unlisted brightness.
std::vector<int> PageBrightnessSteps()
{
    return {100, 70, 50, 35, 25};
}

// Works in a single pass, so the & of an entity just written is not escaped again: a<b becomes
// a&lt;b. Bytes of accented UTF-8 letters match no case and pass unchanged.
std::string HtmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string PageHtml(const TPageContent& content, int brightnessPercent)
{
    // The colours and the marked button both use this checked step, so they agree even when the
    // request asked for an unlisted one.
    const int step = StepOf(brightnessPercent);
    const std::string dim = Red(kDimRed, step);
    const std::string bright = Red(kBrightRed, step);
    // The first bytes already paint black under red: no white flash while the rest
    // comes.
    std::string page = "<!DOCTYPE html><html lang=\"fr\" style=\"background:#000;color:" + dim + ";--terne:" + dim
                       + ";--vif:" + bright + "\"><head><meta charset=\"utf-8\">"
                       + "<meta name=\"color-scheme\" content=\"dark\">"
                         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                         "<meta name=\"theme-color\" content=\"#000000\">"
                         "<link rel=\"icon\" href=\"data:,\">"
                         "<noscript><meta http-equiv=\"refresh\" content=\"5\"></noscript>"
                         "<title>Heure sidérale</title><style>"
                       + kStyle + "</style></head><body>";
    page += "<p id=\"connexion\" hidden></p>";
    // The list is written even when empty, only hidden, because the script looks it up by id to
    // fill it when a warning comes.
    page += "<ul id=\"avertissements\"" + std::string(content.warnings.empty() ? " hidden" : "") + ">"
            + WarningItems(content.warnings) + "</ul>";
    page += "<p id=\"lecture\">" + HtmlText(content.reading) + "</p>";
    // The picture goes in as markup, unescaped, so any text inside it must already be escaped by
    // whoever drew it.
    page += "<div id=\"viseur\">" + content.svg + "</div>";
    page += "<p id=\"details\">" + HtmlText(content.details) + "</p>";
    page += "<p id=\"legende\">" + HtmlText(content.legend) + "</p>";
    page += "<p id=\"lieu\">" + HtmlText(content.placeNote) + "</p>";
    page += "<div class=\"affichages\">";
    for (const char* id : {"heure-siderale", "angle-horaire"})
        if (const TPageLine* line = Find(content.clock, id))
            page += "<div class=\"affichage\">" + HtmlText(line->label) + "<b id=\"" + line->id + "\">"
                    + HtmlText(line->value) + "</b></div>";
    page += "</div>";
    // The two large displays are left out of this list; otherwise their ids would appear twice and
    // the script would refresh only the first.
    std::vector<TPageLine> others;
    for (const TPageLine& line : content.clock)
        if (line.id != "heure-siderale" && line.id != "angle-horaire")
            others.push_back(line);
    page += Lines(others);
    page += "<p>horloge : <span id=\"horloge\">" + HtmlText(content.verdict) + "</span></p>";
    page += Lines(content.sky);
    page += "<nav aria-label=\"éclat\">";
    // Each button is a real link, so it works without a script by loading the page again at that
    // brightness. With one, the click is caught and data-eclat gives the step.
    for (const int percent : PageBrightnessSteps())
        page += "<a href=\"" + (percent == 100 ? std::string("/") : "/?eclat=" + std::to_string(percent))
                + "\" data-eclat=\"" + std::to_string(percent) + "\"" + (percent == step ? " class=\"choisi\"" : "")
                + ">" + std::to_string(percent) + " %</a>";
    // The script comes last because it looks up its elements as soon as it runs, and they must
    // already be parsed.
    page += "</nav><script>" + std::string(kScript) + "</script></body></html>\n";
    return page;
}

std::string PageEvent(const TPageContent& content)
{
    std::string texts;
    const auto add = [&texts](const std::string& id, const std::string& text) {
        texts += (texts.empty() ? "" : ",") + JsonString(id) + ':' + JsonString(text);
    };
    // Only ids and values travel. An id the open page lacks, such as a sky line that appeared
    // after loading, is skipped by the script.
    for (const TPageLine& line : content.clock)
        add(line.id, line.value);
    for (const TPageLine& line : content.sky)
        add(line.id, line.value);
    add("lecture", content.reading);
    add("details", content.details);
    add("legende", content.legend);
    add("lieu", content.placeNote);
    add("horloge", content.verdict);
    std::string warnings;
    for (const std::string& warning : content.warnings)
        warnings += (warnings.empty() ? "" : ",") + JsonString(warning);
    // The JSON must stay on one line, since a line break would end the data field; breaks inside
    // the texts or the picture have to leave JsonString escaped. The empty line at the end is what
    // makes the browser deliver the event.
    return "event: etat\ndata: {\"textes\":{" + texts + "},\"svg\":" + JsonString(content.svg) + ",\"avertissements\":["
           + warnings + "]}\n\n";
}

// Adds the keys by reopening the object's text, without parsing it: toolJson must therefore be a
// whole object, "{}" at the least.
std::string StateJson(const std::string& toolJson, const std::string& verdict, const std::vector<std::string>& warnings)
{
    std::string object = toolJson;
    // Trailing line breaks go first, or the closing brace would not be the last character and
    // would stay in the middle of the result.
    while (!object.empty() && object.back() == '\n')
        object.pop_back();
    // Just one brace is taken off, so a nested object that ends the text keeps its own.
    if (!object.empty() && object.back() == '}')
        object.pop_back();
    std::string list;
    for (const std::string& warning : warnings)
        list += (list.empty() ? "" : ",") + JsonString(warning);
    // "{}" has become "{", of size 1, and takes no comma; {"a":1} has become {"a":1 and needs one
    // before the next key.
    return object + (object.size() > 1 ? "," : "") + "\"horloge\":" + JsonString(verdict) + ",\"avertissements\":["
           + list + "]}\n";
}
