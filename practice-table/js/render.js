// Draws the site page and the game from the game's state. Everything lands on integer
// pixels in flat colours: the assistant compares these pixels with its references.

import * as L from './layout.js';
import { draw, text, centredText, textWidth, size } from './sprites.js';
import { handTotal } from './game.js';

const C = {
  site: '#10101a', header: '#22143c', headerLine: '#ffb000', column: '#181828', columnText: '#b4b4d2',
  wood: '#5c341c', woodLight: '#7a4a28', felt: '#16703a', feltDark: '#0f5a2c', feltText: '#3c9a5e',
  cardEdge: '#464646', cardFace: '#f8f6f0', caption: '#fafaf8', gold: '#fac832', dark: '#212121',
  hit: '#1e78d2', hitHover: '#50a0f0', stand: '#b42828', deal: '#c8961e', dealHover: '#f0c850',
  small: '#2850a0', okFill: '#5aaae6', panel: '#0f4a26', orange: '#ff9600', yellow: '#ffdc3c',
  paleYellow: '#fff0aa', black: '#000000', white: '#ffffff', navy: '#161626',
};

function rect(ctx, x, y, w, h, colour) {
  ctx.fillStyle = colour;
  ctx.fillRect(x, y, w, h);
}

// A flat button with a one-pixel border and its caption centred.
function button(ctx, box, fill, border, caption, captionColour = C.caption, scale = 1, sheen = null) {
  rect(ctx, box.x, box.y, box.w, box.h, border);
  rect(ctx, box.x + 1, box.y + 1, box.w - 2, box.h - 2, fill);
  // A lighter line under the top edge, as raised buttons have.
  if (sheen) rect(ctx, box.x + 1, box.y + 1, box.w - 2, 1, sheen);
  const captionY = box.y + Math.floor((box.h - 7 * scale) / 2);
  centredText(ctx, caption, box.x + Math.floor(box.w / 2), captionY, captionColour, scale);
}

function drawSite(ctx) {
  rect(ctx, 0, 0, L.PAGE.w, L.PAGE.h, C.site);
  rect(ctx, 0, 0, L.PAGE.w, 48, C.header);
  rect(ctx, 0, 48, L.PAGE.w, 2, C.headerLine);
  text(ctx, 'LUMORA', 16, 13, C.gold, 3);
  let x = 420;
  for (const item of ['GAMES', 'ROOMS', 'TOKENS', 'HELP']) {
    text(ctx, item, x, 21, C.columnText);
    x += textWidth(item) + 24;
  }
  rect(ctx, 0, 50, 186, L.PAGE.h - 50, C.column);
  text(ctx, 'KESSALY', 16, 66, C.gold, 2);
  const lines = ['BLACKJACK, SIX DECKS', 'DEALER STANDS ON', 'SOFT 17', 'BLACKJACK PAYS 3:2', 'DOUBLE ANY TWO', 'ONE SPLIT', 'INSURANCE 2:1', '', 'EARN TOKENS EVERY', 'GAME YOU FINISH!'];
  lines.forEach((line, i) => text(ctx, line, 16, 96 + 14 * i, C.columnText));
}

function drawCard(ctx, card, x, y) {
  if (card.hidden) {
    draw(ctx, 'back', x, y);
    return;
  }
  rect(ctx, x + 1, y, L.CARD.w - 2, L.CARD.h, C.cardEdge);
  rect(ctx, x, y + 1, L.CARD.w, L.CARD.h - 2, C.cardEdge);
  rect(ctx, x + 1, y + 1, L.CARD.w - 2, L.CARD.h - 2, C.cardFace);
  const colour = card.suit === 'H' || card.suit === 'D' ? 'red' : 'black';
  draw(ctx, `rank:${colour}:${card.rank}`, x + L.CARD.pointX, y + L.CARD.pointY);
  draw(ctx, `suit:${card.suit}`, x + L.CARD.pointX, y + L.CARD.suitY);
  const pip = size(`pip:${card.suit}`);
  draw(ctx, `pip:${card.suit}`, x + 24 - Math.floor(pip.w / 2) + 4, y + 34 - Math.floor(pip.h / 2));
}

function drawHand(ctx, cards, pointX, pointY, pitch) {
  cards.forEach((card, i) => drawCard(ctx, card, pointX - L.CARD.pointX + pitch * i, pointY - L.CARD.pointY));
}

function drawRails(ctx) {
  rect(ctx, 0, 0, L.GAME.w, L.GAME.h, C.wood);
  rect(ctx, 2, 2, L.GAME.w - 4, L.GAME.h - 4, C.woodLight);
  rect(ctx, 4, 4, L.GAME.w - 8, L.GAME.h - 8, C.wood);
  rect(ctx, L.FELT.x, L.FELT.y, L.FELT.w, L.FELT.h, C.felt);
  // The medallion on the left rail holds the anchor artwork, centred on the game origin.
  rect(ctx, L.ORIGIN.x - 9, L.ORIGIN.y - 9, 19, 19, '#8c6414');
  rect(ctx, L.ORIGIN.x - 8, L.ORIGIN.y - 8, 17, 17, '#2a1a0c');
  draw(ctx, 'anchor', L.ORIGIN.x - 6, L.ORIGIN.y - 6);
  text(ctx, 'K', 21, 110, C.gold, 2);
  text(ctx, 'E', 21, 130, C.gold, 2);
  text(ctx, 'S', 21, 150, C.gold, 2);
  text(ctx, 'S', 21, 170, C.gold, 2);
  text(ctx, 'A', 21, 190, C.gold, 2);
  text(ctx, 'L', 21, 210, C.gold, 2);
  text(ctx, 'Y', 21, 230, C.gold, 2);
}

function drawChip(ctx, chip, selected) {
  draw(ctx, `chip:${chip.value}${selected ? ':selected' : ''}`, chip.x - L.CHIP_RADIUS, chip.y - L.CHIP_RADIUS);
}

function drawAutoDeal(ctx, on) {
  const box = L.AUTODEAL;
  rect(ctx, box.x, box.y, box.w, box.h, '#0c3c1e');
  centredText(ctx, 'AUTO', box.x + 25, box.y + 2, C.caption);
  // The track and its knob: right and green when on, left and grey when off.
  rect(ctx, box.x + 8, box.y + 11, 35, 16, on ? '#28b450' : '#6e6e6e');
  rect(ctx, on ? box.x + 27 : box.x + 10, box.y + 12, 14, 14, C.cardFace);
  text(ctx, on ? 'ON' : 'OFF', on ? box.x + 11 : box.x + 26, box.y + 16, on ? '#0c3c1e' : '#1e1e1e');
}

function drawTable(ctx, game) {
  draw(ctx, 'shoe', L.SHOE.x, L.SHOE.y);
  centredText(ctx, 'BLACKJACK PAYS 3 TO 2', 285, 206, C.feltText);
  centredText(ctx, 'DEALER STANDS ON SOFT 17', 285, 218, C.feltText);
  text(ctx, `TOKENS ${game.tokens}`, 404, 14, C.caption);
  text(ctx, `CHIP ${game.chip}`, 404, 26, C.caption);
  text(ctx, `ROUND ${Math.min(game.round + (game.phase === 'betting' ? 1 : 0), game.rounds)}/${game.rounds}`, 404, 38, C.caption);
  if (game.sideBet !== 'none') text(ctx, `SIDE ${game.sideBet.toUpperCase()}`, 404, 50, C.gold);

  drawHand(ctx, game.dealer, L.FIRST_CARD_X, L.DEALER_ROW, L.CARD_PITCH);
  if (game.dealer.length && !game.dealer.some((card) => card.hidden)) {
    text(ctx, String(handTotal(game.dealer).total), 180, 36, C.caption);
  }
  const hand = game.hands[game.active];
  if (hand) {
    drawHand(ctx, hand.cards, L.FIRST_CARD_X, L.PLAYER_ROW, L.CARD_PITCH);
    if (hand.cards.length) text(ctx, String(handTotal(hand.cards).total), 180, 152, C.caption);
    text(ctx, `BET ${hand.bet}`, 150, 198, C.caption);
  }
  game.hands.forEach((other, i) => {
    if (i !== game.active) drawHand(ctx, other.cards, L.WAITING_HAND_X, L.PLAYER_ROW, L.WAITING_PITCH);
  });
  if (game.message && game.phase !== 'player') centredText(ctx, game.message, 285, 96, C.gold);

  const selected = game.chip;
  for (const chip of L.CHIPS) drawChip(ctx, chip, chip.value === selected);
  drawAutoDeal(ctx, game.autoDeal);

  const shown = game.buttons();
  if (shown.includes('hit')) button(ctx, L.BUTTONS.hit, game.hover === 'hit' ? C.hitHover : C.hit, C.gold, 'HIT');
  if (shown.includes('stand')) button(ctx, L.BUTTONS.stand, C.stand, C.gold, 'STAND');
  if (shown.includes('deal')) button(ctx, L.BUTTONS.deal, game.hover === 'deal' ? C.dealHover : C.deal, C.gold, 'DEAL', '#201400');
  if (shown.includes('double')) button(ctx, L.BUTTONS.double, C.small, C.gold, 'DOUBLE');
  if (shown.includes('split')) button(ctx, L.BUTTONS.split, C.small, C.gold, 'SPLIT');
  if (game.insuranceOffered) button(ctx, L.INSURANCE, C.gold, '#8c6414', 'INSURANCE', '#201400');
}

function drawOk(ctx) {
  const box = L.OK_BOX;
  rect(ctx, box.x, box.y, box.w, box.h, C.gold);
  rect(ctx, box.x + 2, box.y + 2, box.w - 4, box.h - 4, C.navy);
  centredText(ctx, 'THE CUT CARD IS OUT', box.x + box.w / 2, box.y + 12, C.caption);
  centredText(ctx, 'A NEW SHOE IS SHUFFLED', box.x + box.w / 2, box.y + 26, C.caption);
  const ok = L.OK_BUTTON;
  rect(ctx, ok.x, ok.y, ok.w, ok.h, C.caption);
  rect(ctx, ok.x + 1, ok.y + 1, ok.w - 2, ok.h - 2, C.okFill);
  rect(ctx, ok.x + 1, ok.y + 1, ok.w - 2, 1, '#b4dcfa');
  // A check mark before the caption.
  const tick = [[0, 5], [1, 6], [2, 7], [3, 6], [4, 5], [5, 4], [6, 3], [7, 2], [8, 1], [9, 0]];
  ctx.fillStyle = '#143c64';
  for (const [dx, dy] of tick) ctx.fillRect(ok.x + 11 + dx, ok.y + 8 + dy, 2, 3);
  text(ctx, 'OK', ok.x + 33, ok.y + 7, '#143c64', 2);
}

function drawLetsPlay(ctx) {
  rect(ctx, L.FELT.x, L.FELT.y, L.FELT.w, L.FELT.h, C.feltDark);
  centredText(ctx, 'KESSALY', 285, 70, C.gold, 5);
  centredText(ctx, 'BLACKJACK AT THE LUMORA TABLES', 285, 126, C.caption);
  for (const [i, suit] of ['H', 'S', 'D', 'C'].entries()) draw(ctx, `pip:${suit}`, 222 + 34 * i, 160);
  centredText(ctx, 'BEAT THE DEALER, EARN TOKENS', 285, 220, C.feltText);
  button(ctx, L.LETS_PLAY, C.gold, '#8c6414', "LET'S PLAY", '#201400', 1, '#ffe68c');
  // A suit on either side of the caption.
  draw(ctx, 'suit:S', L.LETS_PLAY.x + 14, L.LETS_PLAY.y + 10);
  draw(ctx, 'suit:H', L.LETS_PLAY.x + L.LETS_PLAY.w - 22, L.LETS_PLAY.y + 10);
}

function drawSideBet(ctx) {
  rect(ctx, L.FELT.x, L.FELT.y, L.FELT.w, L.FELT.h, C.feltDark);
  const banner = L.SIDEBET_BANNER;
  rect(ctx, banner.x, banner.y, banner.w, banner.h, '#8c6414');
  rect(ctx, banner.x + 1, banner.y + 1, banner.w - 2, banner.h - 2, C.navy);
  centredText(ctx, 'CHOOSE A SIDE BET', banner.x + Math.floor(banner.w / 2), banner.y + 7, C.gold, 2);
  centredText(ctx, 'FIVE TOKENS EACH ROUND', 285, 72, C.caption);
  for (const bet of L.SIDE_BETS) {
    const s = size(bet.sprite);
    draw(ctx, bet.sprite, bet.x - Math.floor(s.w / 2), bet.y - Math.floor(s.h / 2));
    centredText(ctx, bet.title, bet.x, 212, C.caption);
    centredText(ctx, bet.pays, bet.x, 226, C.feltText);
  }
  button(ctx, L.NO_THANKS, '#6e6e6e', C.caption, 'NO THANKS');
}

// Writes a number in the score digits (large) or the small digits from its first column.
function drawNumber(ctx, value, x, y, large) {
  let left = x;
  for (const character of String(value)) {
    if (large) {
      draw(ctx, `digit:${character}`, left, y);
      left += character === '-' ? 7 : 8;
    } else if (character === '-') {
      draw(ctx, 'digit:-', left, y);
      left += 7;
    } else {
      text(ctx, character, left, y, C.white);
      left += 6;
    }
  }
}

function drawScore(ctx, game) {
  const layout = L.SCORE_LAYOUTS[game.scoreLayout || 'upper'];
  rect(ctx, L.FELT.x, L.FELT.y, L.FELT.w, L.FELT.h, C.panel);
  centredText(ctx, 'GAME OVER', 285, 40, C.gold, 3);
  centredText(ctx, `${game.rounds} ROUNDS  WON ${game.tally.won}  LOST ${game.tally.lost}  PUSH ${game.tally.push}`, 285, 80, C.caption);
  if (game.scoreLayout === 'lower') {
    text(ctx, `SIDE BETS PAID ${game.sideBetWon}`, 90, 160, C.caption);
    text(ctx, 'SCORE', 90, layout.numberY + 2, C.caption);
  } else {
    text(ctx, 'SCORE', 90, layout.numberY + 2, C.caption);
  }
  // A dotted leader from the label to the number.
  ctx.fillStyle = C.gold;
  for (let x = L.SCORE_LINE.x; x < L.SCORE_LINE.x + L.SCORE_LINE.w; x++) {
    if (x % 3 !== 2) ctx.fillRect(x, layout.lineY, 1, 2);
  }
  drawNumber(ctx, game.score, L.SCORE_NUMBER_X, layout.numberY, layout.large);
  button(ctx, layout.button, C.gold, '#8c6414', 'CONTINUE', '#201400');
}

// The site's own panel at the end of a game, over the game view; the origin stays where the
// game's anchor was.
function drawEndPanel(ctx, game) {
  const o = L.ORIGIN_ON_PAGE;
  const p = L.END_PANEL;
  rect(ctx, o.x + p.x, o.y + p.y, p.w, p.h, '#3c3c5a');
  rect(ctx, o.x + p.x + 2, o.y + p.y + 2, p.w - 4, p.h - 4, C.navy);
  const strip = L.TOKEN_STRIP;
  rect(ctx, o.x + strip.x, o.y + strip.y, strip.w, strip.h, C.black);
  let x = o.x + L.TOKEN_TEXT.x;
  for (const digit of String(Math.max(0, game.score))) {
    draw(ctx, `token:${digit}`, x, o.y + L.TOKEN_TEXT.y);
    x += size(`token:${digit}`).w + 1;
  }
  text(ctx, 'TOKENS EARNED', o.x - 92, o.y - 142, C.caption);
  text(ctx, 'THANK YOU FOR PLAYING KESSALY!', o.x - 92, o.y - 126, C.columnText);
  text(ctx, 'YOUR TOKENS ARE IN YOUR LUMORA ACCOUNT.', o.x - 172, o.y - 90, C.columnText);
  text(ctx, 'READY FOR ANOTHER GAME?', o.x - 172, o.y - 40, C.caption);
  // The bar: two columns of orange, then yellow (five) or pale yellow (six).
  const wide = game.endVariant === 'b';
  rect(ctx, o.x - (wide ? 4 : 3), o.y - 11, 2, 23, C.orange);
  rect(ctx, o.x - (wide ? 2 : 1), o.y - 11, wide ? 6 : 5, 23, wide ? C.paleYellow : C.yellow);
  const b = L.END_BUTTON;
  rect(ctx, o.x + b.x, o.y + b.y, b.w, b.h, C.dark);
  text(ctx, 'PLAY AGAIN', o.x + 44, o.y - 3, C.caption);
  // A play sign in orange in the button's lower left.
  ctx.fillStyle = C.orange;
  for (let row = 0; row < 13; row++) {
    const width = 1 + Math.min(row, 12 - row);
    ctx.fillRect(o.x + 20, o.y + 12 + row, width, 1);
  }
}

export function render(ctx, game) {
  drawSite(ctx);
  ctx.save();
  ctx.translate(L.GAME.x, L.GAME.y);
  drawRails(ctx);
  if (game.screen === 'letsplay') drawLetsPlay(ctx);
  else if (game.screen === 'sidebet') drawSideBet(ctx);
  else if (game.screen === 'score') drawScore(ctx, game);
  else if (game.screen === 'table' || game.screen === 'ok' || game.screen === 'endpanel') drawTable(ctx, game);
  if (game.screen === 'ok') drawOk(ctx);
  ctx.restore();
  if (game.screen === 'endpanel') drawEndPanel(ctx, game);
}
