// Renders what a program wrote to its terminal with xterm.js (headless) and prints the
// screen's cells as JSON.
//
//   node render.js RECORDING.json
//
// RECORDING holds {"cols": C, "rows": R, "chunks": [BASE64, ...]}: the bytes the program
// wrote, cut at the moments a picture is wanted. Each chunk is fed to one emulator in
// turn, and once the emulator has parsed it the screen is taken. The output is a JSON
// list with one picture per chunk:
//
//   {"cursor": {"x": X, "y": Y, "hidden": true|false}, "alternate": true|false,
//    "reverse_screen": true|false, "bells": N, "rows": [[CELL, ...], ...]}
//
// with x and y counted from 0 on the visible screen, reverse_screen whether screen-wide
// reverse video (DECSCNM, ESC [ ? 5 h) is on, bells the number of bells rung so far, and
// a CELL as
// [CHARS, FG_MODE, FG, BG_MODE, BG, BOLD, BLINK, INVERSE]: the cell's text ("" where
// nothing was written), each colour as its mode ("default", "p16", "p256" or "rgb") and
// its number, and the three attributes as 0 or 1.
'use strict';

const fs = require('fs');
const { Terminal } = require('@xterm/headless');

// The colour mode numbers of xterm.js cells (getFgColorMode): 16-colour palette,
// 256-colour palette, RGB.
const CM_P16 = 0x1000000;
const CM_P256 = 0x2000000;
const CM_RGB = 0x3000000;

function colour(mode, value) {
  switch (mode) {
    case 0: return ['default', 0];
    case CM_P16: return ['p16', value];
    case CM_P256: return ['p256', value];
    case CM_RGB: return ['rgb', value];
    default: return ['unknown', value];
  }
}

// xterm.js takes no screen-wide reverse video and keeps no record of it; it is followed
// here from the sequences that set and reset it, which xterm.js then handles as before.
function followReverseScreen(term) {
  const state = { on: false };
  const watch = (final, on) => term.parser.registerCsiHandler({ prefix: '?', final }, (params) => {
    for (const p of params) {
      if (p === 5) state.on = on;
    }
    return false;
  });
  watch('h', true);
  watch('l', false);
  return state;
}

function picture(term, bells, reverseScreen) {
  const buffer = term.buffer.active;
  const rows = [];
  const cell = buffer.getNullCell();
  for (let y = 0; y < term.rows; y++) {
    const line = buffer.getLine(buffer.baseY + y);
    const row = [];
    for (let x = 0; x < term.cols; x++) {
      line.getCell(x, cell);
      const [fgMode, fg] = colour(cell.getFgColorMode(), cell.getFgColor());
      const [bgMode, bg] = colour(cell.getBgColorMode(), cell.getBgColor());
      row.push([cell.getChars(), fgMode, fg, bgMode, bg,
        cell.isBold() ? 1 : 0, cell.isBlink() ? 1 : 0, cell.isInverse() ? 1 : 0]);
    }
    rows.push(row);
  }
  return {
    cursor: {
      x: buffer.cursorX,
      y: buffer.cursorY,
      // Not in the public interface: the state that DECTCEM (ESC [ ? 25 l / h) sets.
      hidden: Boolean(term._core.coreService.isCursorHidden),
    },
    alternate: buffer.type === 'alternate',
    reverse_screen: reverseScreen.on,
    bells,
    rows,
  };
}

function main() {
  const recording = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
  const term = new Terminal({
    cols: recording.cols,
    rows: recording.rows,
    allowProposedApi: true,
    scrollback: 1000,
  });
  const pictures = [];
  const reverseScreen = followReverseScreen(term);
  let bells = 0;
  term.onBell(() => { bells += 1; });
  const chunks = recording.chunks.map((c) => Buffer.from(c, 'base64'));
  const next = (i) => {
    if (i === chunks.length) {
      process.stdout.write(JSON.stringify(pictures));
      return;
    }
    term.write(new Uint8Array(chunks[i]), () => {
      pictures.push(picture(term, bells, reverseScreen));
      next(i + 1);
    });
  };
  next(0);
}

main();
