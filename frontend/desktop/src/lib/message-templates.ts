// The WeChat message templates of the settings: the text the program uses
// while a template is empty, and the placeholders each kind fills in.
import type { TemplateSettings } from "../api/settings";

export interface MessageTemplate {
  key: keyof TemplateSettings;
  label: string;
  defaultText: string;
  placeholders: string[];
}

export const messageTemplates: MessageTemplate[] = [
  {
    key: "checkout",
    label: "结账消息",
    defaultText: "会员{会员} 本次消费 {金额} 元 余额 {余额} 元",
    placeholders: ["{会员}", "{手机号}", "{项目}", "{金额}", "{原价}", "{优惠}", "{现金}", "{收款方式}", "{余额支付}", "{余额}", "{单号}", "{时间}", "{门店}"],
  },
  {
    key: "timesCardCheckout",
    label: "计次卡结账消息",
    defaultText: "会员{会员} 本次消费 {项目} {次数} 次，剩余 {剩余次数} 次",
    placeholders: ["{会员}", "{手机号}", "{项目}", "{次数}", "{剩余次数}", "{剩余天数}", "{卡}", "{原价}", "{单号}", "{时间}", "{门店}"],
  },
  {
    key: "recharge",
    label: "会员充值消息",
    defaultText: "会员{会员} 充值 {充值金额} 元 余额 {充值后余额} 元",
    placeholders: [
      "{会员}",
      "{手机号}",
      "{充值金额}",
      "{赠送金额}",
      "{到账合计}",
      "{收款方式}",
      "{充值前余额}",
      "{充值后余额}",
      "{单号}",
      "{时间}",
      "{门店}",
      "{操作员}",
    ],
  },
];
