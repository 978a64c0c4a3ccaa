#!/usr/bin/env python3
"""Writes resources/editorials.xml, the articles the program ships, from the
texts below. Each body text is UTF-8 HTML stored as standard Base64; pictures
are named as resource files (made by this folder's CMakeLists.txt), so the
shipped articles need no network.

    tools/editorialpictures/make_editorials.py > resources/editorials.xml
"""
import base64
import sys
from xml.sax.saxutils import quoteattr


def text(html):
    return {"type": "text", "text": base64.b64encode(html.strip().encode("utf-8")).decode("ascii")}


def picture(name, round_corner=True):
    o = {"type": "image", "url": name}
    if not round_corner:
        o["roundcorner"] = "NO"
    return o


ARTICLES = [
    dict(id=0, title="Why no two films look alike", color="#ffffff", main="editorial_0_main.jpg", body=[
        text("""
<p>Load two rolls of ISO 400 colour film, photograph the same garden on the same afternoon, and the prints will
not match. One will have soft, warm skin and quiet greens; the other will snap, with deep blues and reds that
almost glow. Nothing went wrong. Every film stock is a recipe, and the people who made them cooked for different
tables.</p>
<p>A colour film is three layers of light-sensitive emulsion stacked on a clear base, one each for blue, green
and red. What makes a stock itself is how those layers answer light: how steeply each one climbs from shadow to
highlight (its <b>contrast curve</b>), how much the layers are allowed to talk to each other, and which dyes
appear when the film is developed. A portrait film is tuned for gentle contrast and kind skin. A landscape slide
film is tuned to make a grey day look like a postcard.</p>
"""),
        picture("editorial_0_a.jpg"),
        text("<p><i>Portra 400: a negative film made for people. Colours are rich but never loud.</i></p>"),
        picture("editorial_0_b.jpg"),
        text("""
<p><i>The same flower through Velvia 50, a slide film. More contrast, more saturation, darker shadows.</i></p>
<p><b>Negative or slide?</b> Most colour film is negative film: the image on the strip is reversed and orange,
and the look is finished when it is printed or scanned. Negative film forgives a great deal, above all
overexposure. Slide (reversal) film gives you a finished positive on the film itself. It has less room for error
and no second chance at the printing stage, which is exactly why its colours are so decisive.</p>
<p>Choosing a film is choosing a mood before you have seen the picture. That is half the fun of it.</p>
"""),
    ]),
    dict(id=1, title="ISO and grain, without the myths", color="#2b2b2b", main="editorial_1_main.jpg", body=[
        text("""
<p>The number on the box, ISO 100, 400, 3200, says how sensitive the film is to light. Each doubling is one
stop: ISO 400 needs half the light of ISO 200 for the same exposure. That is the whole of it. The interesting
part is what a film gives up to be fast.</p>
<p>Film records light in tiny crystals of silver halide. A bigger crystal catches light more easily, so fast
films are built with larger crystals. When the film is developed, exposed crystals turn into specks of metallic
silver (or, in colour film, into little clouds of dye), and those specks are what we see as <b>grain</b>. Bigger
crystals, coarser grain. A slow film like Pan F Plus at ISO 50 renders a sky almost as smooth as paint; Delta
3200 turns the same sky into sand.</p>
"""),
        picture("editorial_1_a.jpg"),
        text("<p><i>Pan F Plus, ISO 50. Fine grain, long tones, and a tripod close at hand.</i></p>"),
        picture("editorial_1_b.jpg"),
        text("""
<p><i>Delta 3200. The grain is part of the picture now, and it suits a stormy sky.</i></p>
<p>Grain is not noise. Digital noise is random colour speckle that sits on top of the picture; grain is the
picture, made of the same stuff as the image itself. It shows most in smooth mid-grey areas and in
underexposed negatives, and least in well-exposed detail. If you want less of it, give the film a little more
light, not less.</p>
<p>You can also <b>push</b> a film: rate it faster than the box says and develop it longer. You gain speed and
contrast, you lose shadow detail, and the grain grows. Sometimes that is exactly the look you are after.</p>
"""),
    ]),
    dict(id=2, title="Light leaks, the accident we learned to love", color="#ffffff", main="editorial_2_main.jpg",
         body=[
        text("""
<p>A camera is a box that should be perfectly dark inside until the shutter opens. Old cameras often were not.
The back door was sealed with strips of foam or felt, and after twenty or thirty years that foam turns into a
sticky black crumble. Light creeps in along the edges, and the film records it as a flare of colour that starts
at the border of the frame and fades towards the middle.</p>
<p>Cheap plastic cameras leaked from the day they were made. Loose backs, badly fitting film doors and thin
bodies let in a little daylight, especially when the film was changed in the sun. Folding cameras could leak
through tiny holes in their bellows.</p>
"""),
        picture("editorial_2_a.jpg"),
        text("""
<p><i>A leak across a garden on Superia X-TRA 400. The warm streak comes in from the edge, as real leaks do.</i></p>
<p><b>Why are leaks red and orange?</b> On colour negative film the red-sensitive layer lies deepest, closest
to the base. Light that sneaks in from behind, through the base, reaches that layer first and exposes it hardest.
Printed or scanned, the result burns red, orange and yellow rather than white.</p>
"""),
        picture("editorial_2_b.jpg"),
        text("""
<p><i>A gentler leak on Portra 400. The strength is a choice now; on an old camera it was luck.</i></p>
<p>Photographers used to tape their cameras shut and curse. Today many of us add leaks on purpose, because they
say something true about film: that it is a physical thing, and that light goes wherever it can. Use them
sparingly. A leak that crosses a face is rarely a happy accident.</p>
"""),
    ]),
    dict(id=3, title="Instant film: the picture in your hand", color="#ffffff", main="editorial_3_main.jpg", body=[
        text("""
<p>Instant film hides a whole darkroom inside each frame. At the broad white edge of the picture sits a small
pod of developing reagent. As the picture leaves the camera, a pair of rollers bursts the pod and spreads the
reagent evenly between the layers, and the development you would otherwise do in trays happens right there,
in your hand, in a few minutes.</p>
<p>In integral films such as the square 600 and SX-70 types, an opaque chemical layer shields the image from
light while it develops. That is why the picture comes out a flat blue-grey and slowly blooms into colour. Give
it shade while it wakes up: bright light in the first seconds can still fog it.</p>
"""),
        picture("editorial_3_a.jpg"),
        text("""
<p><i>SX-70 film. Soft, warm and a little dreamy, the way many of us remember instant pictures.</i></p>
<p><b>Temperature matters.</b> The chemistry runs fast when it is warm and slow when it is cold. A picture
developed in the cold comes out pale and cool; one developed on a hot day leans yellow and red. In winter,
keep the fresh picture in an inside pocket while it develops. In summer, keep the film pack out of the sun.</p>
"""),
        picture("editorial_3_b.jpg"),
        text("""
<p><i>The small Instax format: cleaner colours and more contrast than the older square films.</i></p>
<p>Peel-apart films work differently: you pull the print from the camera, wait, and peel the positive away from
the negative. Either way, what you get is one picture, unique and uncopied, which is reason enough to take
your time over it.</p>
"""),
    ]),
    dict(id=4, title="Coloured filters for black and white", color="#ffffff", main="editorial_4_main.jpg", body=[
        text("""
<p>Black-and-white film sees colour as brightness. A blue sky and a green field that look completely different
to you may land on almost the same grey on the negative, especially as ordinary panchromatic film is rather
sensitive to blue. The sky comes out pale and the clouds disappear into it.</p>
"""),
        picture("editorial_4_a.jpg"),
        picture("editorial_4_b.jpg"),
        text("""
<p><i>The same scene on colour film and on Tri-X 400. Once the colour is gone, only brightness is left to tell
the sky from the land.</i></p>
<p>A coloured glass filter on the lens changes which colours reach the film. The rule is simple: <b>a filter
lightens its own colour and darkens its opposite</b>.</p>
<p><b>Yellow</b> darkens a blue sky a little and lets clouds stand out; it is the classic filter to leave on the
lens for landscapes. <b>Orange</b> goes further and also hides freckles and blemishes in skin. <b>Red</b>
turns a blue sky almost black and makes white clouds leap forward, dramatic and a little theatrical.
<b>Green</b> lightens foliage and gives it more separation, and makes lips and skin a touch darker.</p>
<p>Filters cost light. A yellow filter typically needs one stop more exposure, orange about two and red about
three; the maker states it as a filter factor (2, 4 or 8). A meter reading through the lens usually takes care
of it, though a red filter can fool some meters.</p>
"""),
    ]),
    dict(id=5, title="After dark: shooting film at night", color="#ffffff", main="editorial_5_main.jpg", body=[
        text("""
<p>Night is where film is at its most stubborn and its most beautiful. There is little light, the light there
is comes in strange colours, and the film does not always do what the meter says.</p>
<p><b>Use a fast film, or a tripod, or both.</b> ISO 800 to 3200 lets you photograph lit streets by hand with a
fast lens. For anything darker, put the camera on something steady and let the shutter stay open.</p>
"""),
        picture("editorial_5_a.jpg"),
        text("""
<p><i>Delta 3200, darkened to dusk. Fast black-and-white film turns low light into heavy, honest grain.</i></p>
<p><b>Reciprocity failure.</b> In theory, half the light for twice the time gives the same exposure. Film keeps
that promise only for short exposures. Beyond about a second, most films need more time than the meter asks
for, sometimes a great deal more, and colour films may shift in colour as their three layers slow down at
different rates. Every film publishes its own correction table. When in doubt, bracket: make the exposure the
meter suggests, then double it, then double it again.</p>
"""),
        picture("editorial_5_b.jpg"),
        text("""
<p><i>Natura 1600, a fast colour negative film that was loved for available-light pictures.</i></p>
<p><b>Mind the colour of the light.</b> Ordinary film is balanced for daylight, so street lamps and home lights
come out orange. Tungsten-balanced film, such as the cinema stock Vision3 500T, is made for warm artificial
light and keeps it neutral; used in daylight it turns everything cool and blue, as the picture at the top
shows. Expose for the lights you care about and let the shadows go black. At night, black is allowed.</p>
"""),
    ]),
    dict(id=6, title="Infrared: when leaves turn white", color="#2b2b2b", main="editorial_6_main.jpg", body=[
        text("""
<p>Just beyond the deepest red we can see lies near infrared light, and some films can record it. Pictures made
with them look like a world after a snowfall in midsummer: leaves and grass glow white, blue skies turn nearly
black, and skin becomes pale and smooth as porcelain.</p>
<p>The glow has a name, the <b>Wood effect</b>, after the physicist who first photographed it. Healthy leaves
reflect a great deal of near infrared, scattered by the structure of their cells, while clear sky and water
reflect very little.</p>
"""),
        picture("editorial_6_a.jpg"),
        text("""
<p><i>Aerochrome III, a false-colour infrared film made for aerial survey. Green foliage comes out magenta and red.</i></p>
<p><b>How it is done.</b> Infrared-sensitive black-and-white films are also sensitive to ordinary light, so the
effect needs a deep red or infrared filter over the lens that holds visible light back. Exposure is partly
guesswork, as meters do not read infrared, so bracket generously. Infrared light also focuses a little behind
visible light; many older lenses carry a small red mark to correct the focus by.</p>
"""),
        picture("editorial_6_b.jpg"),
        text("""
<p><i>A leaf on Infrared 400. The green that fills the frame turns bright and luminous.</i></p>
<p>Some of the great infrared films, including the false-colour Aerochrome and the grainy, glowing HIE, are no
longer made, and the last rolls change hands for a small fortune. A few extended-red films are still around.
All of them reward a bright summer day and a subject full of leaves.</p>
"""),
    ]),
    dict(id=7, title="Slide film: expose for the highlights", color="#ffffff", main="editorial_7_main.jpg", body=[
        text("""
<p>Hold a developed slide up to a window and you see the picture itself: no negative, no print, no scan in
between. Slide film, also called reversal or transparency film, is developed into a positive on the original
strip. What you shot is what you get, and that is both its glory and its difficulty.</p>
<p>Slide film has little <b>latitude</b>. A negative film can take several stops of overexposure and still make
a good print; a slide has perhaps five stops from black to blank white, and half a stop too much light can
wash out a sky for good. Old slide shooters therefore worked by one rule: <b>expose for the highlights</b>.
Meter the brightest area in which you want detail, and let the deepest shadows fall where they will.</p>
"""),
        picture("editorial_7_a.jpg"),
        text("<p><i>Provia 100F: a neutral, accurate slide film. Clean whites, honest blues.</i></p>"),
        picture("editorial_7_b.jpg"),
        text("""
<p><i>Kodachrome 64, warmer and denser, with the reds that made it famous.</i></p>
<p>Most slide films are developed in the E-6 process, which any good lab still offers. Kodachrome was
different: its colour was added during development in a complex process that only a handful of labs could run,
and the last of them stopped in 2010. Its slides, kept in the dark, still look as they did on the day they
came back from the lab.</p>
<p>Shoot slide film on a day with good light, meter carefully, and you will understand why people still carry a
projector up from the cellar.</p>
"""),
    ]),
]


def write(out):
    out.write('<?xml version="1.0" encoding="UTF-8"?>')
    out.write('\n<editorials version="1.0" >')
    for a in ARTICLES:
        out.write('\n\t<editorial editorialid="%d" category="%d" favorized="%s" maineditorialimagepath=%s title=%s '
                  'titlecolor=%s >' % (a["id"], 0, "NO", quoteattr(a["main"]), quoteattr(a["title"]),
                                       quoteattr(a["color"])))
        for o in a["body"]:
            out.write('\n\t\t<editorialobjects ')
            for key in ("type", "text", "url", "roundcorner"):
                if key in o:
                    out.write('%s=%s ' % (key, quoteattr(o[key])))
            out.write('/>')
        out.write('\n\t</editorial>')
    out.write('\n</editorials>')


if __name__ == "__main__":
    write(sys.stdout)
